@shader Unlit/Color
@tags RenderType=Opaque Queue=Geometry
@keywords VERTEX_COLOR
@property _Color color 1 1 1 1

// One flat colour (times the mesh colours with VERTEX_COLOR), fogged.

@pass ForwardBase cull=back zwrite=on ztest=lequal
@vertex
@include common.glsl
in vec3 a_Position;
in vec4 a_Color;
out vec4 v_Color;
out float v_Distance;

void main() {
    vec3 world = objectToWorld(a_Position);
    v_Color = a_Color;
    v_Distance = distance(world, u_CameraPosition);
    gl_Position = worldToClip(world);
}

@fragment
@include fog.glsl
uniform vec4 _Color;
in vec4 v_Color;
in float v_Distance;
out vec4 fragColor;

void main() {
    vec4 colour = _Color;
#ifdef VERTEX_COLOR
    colour *= v_Color;
#endif
    fragColor = vec4(applyFog(colour.rgb, v_Distance), colour.a);
}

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
