@shader MobileShadow/Quad
@tags RenderType=Transparent Queue=Transparent
@property _MainTex texture black
@property _Color color 0 0 0 0.6

// Lays the shadow target on the ground: darkens by the silhouette's coverage, fading out towards
// the edges of the square so the view's border never shows.

@pass ForwardBase cull=off blend=alpha zwrite=off ztest=lequal
@vertex
@include common.glsl
in vec3 a_Position;
in vec2 a_UV;
out vec2 v_Uv;

void main() {
    v_Uv = a_UV;
    gl_Position = worldToClip(objectToWorld(a_Position));
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_Uv;
out vec4 fragColor;

void main() {
    float coverage = texture(_MainTex, v_Uv).a;
    vec2 edge = min(v_Uv, 1.0 - v_Uv);
    coverage *= smoothstep(0.0, 0.05, min(edge.x, edge.y));
    fragColor = vec4(_Color.rgb, coverage * _Color.a);
}
