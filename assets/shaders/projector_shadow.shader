@shader Projector/Shadow
@tags RenderType=Transparent Queue=Transparent
@property _ShadowTex texture black
@property _Color color 0 0 0 0.6

// Lays the casters' silhouettes on what lies inside the projector's box: darkens by their
// coverage, faded at the box's sides.

@pass ForwardBase cull=back blend=alpha zwrite=off ztest=lequal
@vertex
@include common.glsl
uniform mat4 _ProjectorMatrix;
in vec3 a_Position;
out vec4 v_Projected;

void main() {
    vec3 world = objectToWorld(a_Position);
    v_Projected = _ProjectorMatrix * vec4(world, 1.0);
    gl_Position = worldToClip(world);
}

@fragment
uniform sampler2D _ShadowTex;
uniform vec4 _Color;
in vec4 v_Projected;
out vec4 fragColor;

void main() {
    if (v_Projected.w <= 0.0) {
        discard;
    }
    vec3 p = v_Projected.xyz / v_Projected.w * 0.5 + 0.5;
    if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0)))) {
        discard;
    }
    float coverage = texture(_ShadowTex, p.xy).a;
    vec2 edge = min(p.xy, 1.0 - p.xy);
    coverage *= smoothstep(0.0, 0.03, min(edge.x, edge.y));
    fragColor = vec4(_Color.rgb, coverage * _Color.a);
}
