@shader Projector/Decal
@tags RenderType=Transparent Queue=Transparent
@property _MainTex texture white
@property _Color color 1 1 1 1

// A texture projected onto whatever lies inside a projector's frustum, faded at its edges and
// drawn only on the side facing the projector.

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
uniform sampler2D _MainTex;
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
    vec4 colour = texture(_MainTex, p.xy) * _Color;
    vec2 edge = min(p.xy, 1.0 - p.xy);
    colour.a *= smoothstep(0.0, 0.06, min(edge.x, edge.y));
    fragColor = colour;
}
