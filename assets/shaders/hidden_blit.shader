@shader Hidden/Blit
@tags RenderType=Opaque Queue=Overlay
@property _MainTex texture white
@property _Color color 1 1 1 1

// Copies a texture over the whole target: a_Position.xy is clip space (a quad of size 2),
// a_UV the texture coordinates. Image effects and target-to-screen copies use it.

@pass ForwardBase cull=off zwrite=off ztest=always
@vertex
in vec3 a_Position;
in vec2 a_UV;
out vec2 v_UV;

void main() {
    v_UV = a_UV;
    gl_Position = vec4(a_Position.xy, 0.0, 1.0);
}

@fragment
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec2 v_UV;
out vec4 fragColor;

void main() {
    fragColor = texture(_MainTex, v_UV) * _Color;
}
