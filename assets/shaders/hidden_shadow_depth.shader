@shader Hidden/ShadowDepth
@tags RenderType=Opaque Queue=Geometry

// Depth only, for the shadow pass of casters whose own shader has no ShadowCaster pass. The
// depth buffer holds the map; the colour copy serves maps kept in a float colour target.

@pass ShadowCaster cull=back zwrite=on ztest=lequal
@vertex
@include common.glsl
in vec3 a_Position;

void main() {
    gl_Position = worldToClip(objectToWorld(a_Position));
}

@fragment
out vec4 fragColor;

void main() {
    fragColor = vec4(gl_FragCoord.z);
}
