// The directional light's shadow map: depth 0..1 in .r (a depth or float target), looked up by
// u_ShadowMatrix's coordinates with a 2×2 percentage-closer filter. A point is lit where its
// depth minus the bias (a fixed part and one that grows with the surface's slope to the light)
// is at most the stored depth; outside the map everything is lit.
uniform highp sampler2D u_ShadowMap;  // a lowp fetch rounds depth to 1/256
uniform vec4 u_ShadowParams;  // x strength, y bias, z 1 = receive, w one texel in uv
uniform mat4 u_ShadowMatrix;

vec3 worldToShadow(vec3 world) {
    return (u_ShadowMatrix * vec4(world, 1.0)).xyz;
}

// How much the surface's depth in the map can change between where a tap lands and the texel
// that answers it: a face the light grazes changes depth fast across a texel, and a fixed bias
// alone lets such a lit face shadow itself in dots. Found from the screen derivatives of the map
// coordinates (dx, dy), so it needs no normal; capped so silhouette edges do not lift whole
// shadows off the ground.
float shadowSlopeBias(vec3 dx, vec3 dy) {
    float det = dx.x * dy.y - dx.y * dy.x;
    if (abs(det) < 1e-14) {
        return 0.0;
    }
    vec2 slope = vec2(dx.z * dy.y - dy.z * dx.y, dx.x * dy.z - dy.x * dx.z) / det;
    float bias = (abs(slope.x) + abs(slope.y)) * u_ShadowParams.w;
    return min(bias, 4.0 * u_ShadowParams.y);
}

// 1 in light, 1 - strength in full shadow. Called through shadowAttenuation(shadowCoord): the
// macro takes the derivatives where it is used, so the vertex stage that shares this file never
// meets them, and before any branch, while every pixel of the quad still runs.
#define shadowAttenuation(c) shadowAttenuationSloped(c, dFdx(c), dFdy(c))
float shadowAttenuationSloped(vec3 shadowCoord, vec3 dx, vec3 dy) {
    if (u_ShadowParams.z < 0.5 || any(lessThan(shadowCoord, vec3(0.0))) ||
        any(greaterThan(shadowCoord, vec3(1.0)))) {
        return 1.0;
    }
    float depth = shadowCoord.z - u_ShadowParams.y - shadowSlopeBias(dx, dy);
    vec2 texel = vec2(u_ShadowParams.w * 0.5);
    float lit = 0.0;
    lit += step(depth, texture(u_ShadowMap, shadowCoord.xy + vec2(-texel.x, -texel.y)).r);
    lit += step(depth, texture(u_ShadowMap, shadowCoord.xy + vec2(texel.x, -texel.y)).r);
    lit += step(depth, texture(u_ShadowMap, shadowCoord.xy + vec2(-texel.x, texel.y)).r);
    lit += step(depth, texture(u_ShadowMap, shadowCoord.xy + vec2(texel.x, texel.y)).r);
    return 1.0 - u_ShadowParams.x * (1.0 - lit * 0.25);
}
