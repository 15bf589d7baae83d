@shader MobileShadow/Drawing
@tags RenderType=Opaque Queue=Geometry
@property _Color color 0 0 0 1

// Draws a caster's silhouette into the shadow target: opaque where the caster is, the target's
// transparent clear everywhere else.

@pass ForwardBase cull=off zwrite=off ztest=always
@vertex
@include common.glsl
in vec3 a_Position;

void main() {
    gl_Position = worldToClip(objectToWorld(a_Position));
}

@fragment
uniform vec4 _Color;
out vec4 fragColor;

void main() {
    fragColor = vec4(_Color.rgb, 1.0);
}
