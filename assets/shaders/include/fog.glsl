// Exponential-squared distance fog: the vertex stage passes the distance to the camera, the
// fragment stage blends toward the fog colour. Off (factor 1) unless u_FogParams.y is 1.
uniform vec4 u_FogColor;
uniform vec4 u_FogParams;  // x density, y 1 = fog on

float fogFactor(float distanceToCamera) {
    if (u_FogParams.y < 0.5) {
        return 1.0;
    }
    float d = u_FogParams.x * distanceToCamera;
    return clamp(exp2(-d * d * 1.442695), 0.0, 1.0);
}

vec3 applyFog(vec3 colour, float distanceToCamera) {
    return mix(u_FogColor.rgb, colour, fogFactor(distanceToCamera));
}
