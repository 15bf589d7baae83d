// The directional light's shadow map: depth 0..1 in .r (a depth or float target), looked up by
// u_ShadowMatrix's coordinates with a 2×2 percentage-closer filter. A point is lit where its
// depth minus the bias is at most the stored depth; outside the map everything is lit.
uniform highp sampler2D u_ShadowMap;  // a lowp fetch rounds depth to 1/256
uniform vec4 u_ShadowParams;  // x strength, y bias, z 1 = receive, w one texel in uv
uniform mat4 u_ShadowMatrix;

vec3 worldToShadow(vec3 world) {
    return (u_ShadowMatrix * vec4(world, 1.0)).xyz;
}

// 1 in light, 1 - strength in full shadow.
float shadowAttenuation(vec3 shadowCoord) {
    if (u_ShadowParams.z < 0.5 || any(lessThan(shadowCoord, vec3(0.0))) ||
        any(greaterThan(shadowCoord, vec3(1.0)))) {
        return 1.0;
    }
    float depth = shadowCoord.z - u_ShadowParams.y;
    vec2 texel = vec2(u_ShadowParams.w * 0.5);
    float lit = 0.0;
    lit += step(depth, texture(u_ShadowMap, shadowCoord.xy + vec2(-texel.x, -texel.y)).r);
    lit += step(depth, texture(u_ShadowMap, shadowCoord.xy + vec2(texel.x, -texel.y)).r);
    lit += step(depth, texture(u_ShadowMap, shadowCoord.xy + vec2(-texel.x, texel.y)).r);
    lit += step(depth, texture(u_ShadowMap, shadowCoord.xy + vec2(texel.x, texel.y)).r);
    return 1.0 - u_ShadowParams.x * (1.0 - lit * 0.25);
}
