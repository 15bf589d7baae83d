@shader Hidden/SunShafts
@tags RenderType=Opaque Queue=Overlay
@property _MainTex texture white
@property _SunPosition vector 0.5 0.5 0 0
@property _SunColor color 1 0.92 0.75 1
@property _SunShaftParams vector 1 0.6 0.6 16

// Light shafts: each pixel sums bright samples on its way towards the sun, fading with distance.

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
uniform vec4 _SunPosition;
uniform vec4 _SunColor;
uniform vec4 _SunShaftParams;
in vec2 v_UV;
out vec4 fragColor;

float luminance(vec3 c) {
    return dot(c, vec3(0.299, 0.587, 0.114));
}

void main() {
    vec3 base = texture(_MainTex, v_UV).rgb;
    if (_SunPosition.z < 0.5) {
        fragColor = vec4(base, 1.0);
        return;
    }
    int count = int(clamp(_SunShaftParams.w, 8.0, 32.0));
    float n = float(count);
    float sum = 0.0;
    for (int i = 0; i < 32; ++i) {
        if (i >= count) {
            break;
        }
        float f = float(i) / n;
        vec2 uv = mix(v_UV, _SunPosition.xy, _SunShaftParams.y * f);
        sum += (1.0 - f) * max(luminance(texture(_MainTex, uv).rgb) - _SunShaftParams.z, 0.0);
    }
    fragColor = vec4(base + _SunColor.rgb * _SunShaftParams.x * sum / n, 1.0);
}
