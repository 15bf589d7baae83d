// The directional light with ambient (per pixel) and up to four point lights (per vertex, which
// keeps the fragment work of software GL flat whatever the light count).
uniform vec4 u_LightDirection;  // xyz: the direction light travels
uniform vec4 u_LightColor;      // rgb × intensity
uniform vec4 u_AmbientColor;
uniform int u_PointLightCount;
uniform vec4 u_PointLightPosition[4];  // w: range
uniform vec4 u_PointLightColor[4];

// Diffuse of the directional light on a unit normal, before shadowing.
vec3 directionalDiffuse(vec3 normal) {
    return u_LightColor.rgb * max(dot(normal, -u_LightDirection.xyz), 0.0);
}

// Sum of the point lights at a world position: smooth fall-off to zero at each light's range.
vec3 pointLightsDiffuse(vec3 world, vec3 normal) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        if (i >= u_PointLightCount) {
            break;
        }
        vec3 toLight = u_PointLightPosition[i].xyz - world;
        float range = max(u_PointLightPosition[i].w, 1e-4);
        float distance2 = dot(toLight, toLight);
        float fade = clamp(1.0 - distance2 / (range * range), 0.0, 1.0);
        float lambert = max(dot(normal, toLight * inversesqrt(max(distance2, 1e-8))), 0.0);
        sum += u_PointLightColor[i].rgb * (lambert * fade * fade);
    }
    return sum;
}
