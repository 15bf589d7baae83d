@shader Hidden/ShadowSilhouette
@tags RenderType=Opaque Queue=Geometry

// The projector light camera's replacement: every caster drawn opaque on the transparent clear,
// so the target's alpha is the casters' coverage.

@pass ForwardBase cull=off zwrite=off ztest=always
@vertex
@include common.glsl
in vec3 a_Position;

void main() {
    gl_Position = worldToClip(objectToWorld(a_Position));
}

@fragment
out vec4 fragColor;

void main() {
    fragColor = vec4(0.0, 0.0, 0.0, 1.0);
}
