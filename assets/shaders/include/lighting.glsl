// The directional light with ambient and a shadowless fill light (per pixel), up to four point
// lights (per vertex, which keeps the fragment work of software GL flat whatever the light
// count) and up to four spot lights (per pixel: a beam on coarse terrain needs it).
uniform vec4 u_LightDirection;  // xyz: the direction light travels
uniform vec4 u_LightColor;      // rgb × intensity
uniform vec4 u_AmbientColor;
uniform vec4 u_FillLightDirection;
uniform vec4 u_FillLightColor;
uniform int u_PointLightCount;
uniform vec4 u_PointLightPosition[4];  // w: range
uniform vec4 u_PointLightColor[4];
uniform int u_SpotLightCount;
uniform vec4 u_SpotLightPosition[4];   // w: range
uniform vec4 u_SpotLightDirection[4];  // w: cosine of the half cone
uniform vec4 u_SpotLightColor[4];      // a: 1 / width of the soft edge in cosine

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

// The fill light on a unit normal.
vec3 fillDiffuse(vec3 normal) {
    return u_FillLightColor.rgb * max(dot(normal, -u_FillLightDirection.xyz), 0.0);
}

// Sum of the spot lights at a world position: soft at the cone's edge, smooth fall-off to zero
// at each light's range.
vec3 spotLightsDiffuse(vec3 world, vec3 normal) {
    vec3 sum = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        if (i >= u_SpotLightCount) {
            break;
        }
        vec3 toLight = u_SpotLightPosition[i].xyz - world;
        float range = max(u_SpotLightPosition[i].w, 1e-4);
        float distance2 = dot(toLight, toLight);
        vec3 l = toLight * inversesqrt(max(distance2, 1e-8));
        float cone = clamp((dot(-l, u_SpotLightDirection[i].xyz) - u_SpotLightDirection[i].w) *
                               u_SpotLightColor[i].a,
                           0.0, 1.0);
        float fade = clamp(1.0 - distance2 / (range * range), 0.0, 1.0);
        sum += u_SpotLightColor[i].rgb * (max(dot(normal, l), 0.0) * cone * cone * fade * fade);
    }
    return sum;
}

// Everything but the sun and ambient that a lit surface adds per pixel.
vec3 extraDiffuse(vec3 world, vec3 normal) {
    return fillDiffuse(normal) + spotLightsDiffuse(world, normal);
}
