@shader Skybox/Procedural
@tags RenderType=Background Queue=Background
@property _SkyTint color 0.45 0.62 0.9 1
@property _GroundColor color 0.37 0.35 0.33 1
@property _Exposure float 1.3
@property _SunSize float 0.04
@property _DaylightWithoutSun float 1

// A sky from a few colours: ground below the horizon, a pale horizon rising to the tinted
// zenith, a warm glow around a low sun, and the sun disk (angular radius _SunSize, radians) in
// u_LightColor toward -u_LightDirection. Night is a dark tint and low _Exposure; a sun below the
// horizon also darkens the dome; with no sun light at all the dome takes _DaylightWithoutSun
// (a night sky keeps its darkness when the sun is switched off). Draw any closed mesh centred on its origin (a sphere or box of
// any size; u_Model is ignored): vertices are directions, kept at the far plane, so the sky lies
// behind everything drawn after it.

@pass ForwardBase cull=off zwrite=off ztest=lequal
@vertex
uniform mat4 u_View;
uniform mat4 u_Projection;
in vec3 a_Position;
out vec3 v_Direction;

void main() {
    v_Direction = a_Position;
    vec4 clip = u_Projection * vec4(mat3(u_View) * a_Position, 1.0);
    // Just inside the far plane, so depth 1 clears still pass and nothing clips the dome.
    gl_Position = vec4(clip.xy, clip.w * 0.999999, clip.w);
}

@fragment
uniform vec4 _SkyTint;
uniform vec4 _GroundColor;
uniform float _Exposure;
uniform float _SunSize;
uniform float _DaylightWithoutSun;
uniform vec4 u_LightDirection;
uniform vec4 u_LightColor;
in vec3 v_Direction;
out vec4 fragColor;

void main() {
    vec3 dir = normalize(v_Direction);
    vec3 toSun = -normalize(u_LightDirection.xyz + vec3(0.0, 1e-6, 0.0));
    float daylight = mix(0.06, 1.0, smoothstep(-0.2, 0.15, toSun.y));
    // The pipeline sets u_LightColor.a to 1 only while there is a sun.
    daylight = mix(_DaylightWithoutSun, daylight, u_LightColor.a);

    float height = clamp(dir.y, 0.0, 1.0);
    vec3 horizon = mix(_SkyTint.rgb, vec3(1.0), 0.45);
    vec3 zenith = _SkyTint.rgb * 0.65;
    vec3 sky = mix(horizon, zenith, sqrt(height));
    float towardSun = max(dot(dir, toSun), 0.0);
    float lowSun = 1.0 - abs(toSun.y);
    sky += vec3(1.0, 0.55, 0.25) * (pow(towardSun, 6.0) * lowSun * lowSun * 0.7);
    sky *= daylight;

    vec3 ground = _GroundColor.rgb * daylight;
    vec3 colour = mix(ground, sky, smoothstep(-0.02, 0.02, dir.y));

    float radius = max(_SunSize, 1e-3);
    float disk = smoothstep(cos(radius), cos(radius * 0.75), dot(dir, toSun));
    colour += u_LightColor.rgb * (disk * step(-0.02, dir.y) * 4.0);
    fragColor = vec4(colour * _Exposure, 1.0);
}
