// Object, camera and time uniforms the pipeline sets on every draw, with the usual transforms.
uniform mat4 u_Model;
uniform mat4 u_ViewProjection;
uniform mat3 u_NormalMatrix;
uniform vec3 u_CameraPosition;
uniform vec4 u_Time;

vec3 objectToWorld(vec3 position) {
    return (u_Model * vec4(position, 1.0)).xyz;
}

vec4 worldToClip(vec3 world) {
    return u_ViewProjection * vec4(world, 1.0);
}

vec3 objectToWorldNormal(vec3 normal) {
    return normalize(u_NormalMatrix * normal);
}
