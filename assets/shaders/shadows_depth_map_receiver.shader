@shader Shadows/DepthMapReceiver
@tags RenderType=Opaque Queue=Geometry
@property _MainTex texture white
@property _Color color 1 1 1 1
@property _ShadowStrength float 0.65
@property _DepthMap texture white
@property _ViewProjectionMat matrix
@property _NearClip float 0
@property _FarClip float 1

// A lit surface darkened where the light camera's depth map holds something nearer the light.
// The light's window depth is compared with the enc one of Hidden/DepthMap over a 3 × 3
// neighbourhood, so shadow edges are soft.

@pass ForwardBase cull=back zwrite=on ztest=lequal
@vertex
@include common.glsl
in vec3 a_Position;
in vec3 a_Normal;
in vec2 a_UV;
out vec3 v_World;
out vec3 v_Normal;
out vec2 v_Uv;

void main() {
    v_World = objectToWorld(a_Position);
    v_Normal = objectToWorldNormal(a_Normal);
    v_Uv = a_UV;
    gl_Position = worldToClip(v_World);
}

@fragment
@include common.glsl
@include lighting.glsl
@include fog.glsl
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform float _ShadowStrength;
uniform highp sampler2D _DepthMap;  // lowp would round each packed byte to 1/256
uniform mat4 _ViewProjectionMat;
uniform float _NearClip;
uniform float _FarClip;
in vec3 v_World;
in vec3 v_Normal;
in vec2 v_Uv;
out vec4 fragColor;

float unpackDepth(vec4 enc) {
    return dot(enc, vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));
}

float shadowAmount(vec3 n) {
    // Looked up a texel and a half off the surface along its normal, and compared a little
    // nearer the light, so a surface never shadows itself however coarse the map.
    vec2 texel = 1.0 / vec2(textureSize(_DepthMap, 0));
    float texelWorld = 2.0 * texel.y / max(abs(_ViewProjectionMat[1][1]), 1e-6);
    vec4 light = _ViewProjectionMat * vec4(v_World + n * texelWorld * 1.5, 1.0);
    if (light.w <= 0.0) {
        return 0.0;
    }
    vec3 p = light.xyz / light.w * 0.5 + 0.5;
    if (any(lessThan(p, vec3(0.0))) || any(greaterThan(p, vec3(1.0)))) {
        return 0.0;
    }
    float bias = (0.05 + texelWorld) / max(_FarClip - _NearClip, 0.001);
    float shadowed = 0.0;
    for (int y = -1; y <= 1; ++y) {
        for (int x = -1; x <= 1; ++x) {
            float stored = unpackDepth(texture(_DepthMap, p.xy + vec2(x, y) * texel));
            shadowed += p.z - bias > stored ? 1.0 : 0.0;
        }
    }
    return shadowed / 9.0;
}

void main() {
    vec3 n = normalize(v_Normal);
    vec4 albedo = texture(_MainTex, v_Uv) * _Color;
    vec3 light = u_AmbientColor.rgb + directionalDiffuse(n) + extraDiffuse(v_World, n);
    vec3 colour = albedo.rgb * light * (1.0 - _ShadowStrength * shadowAmount(n));
    fragColor = vec4(applyFog(colour, distance(v_World, u_CameraPosition)), albedo.a);
}
