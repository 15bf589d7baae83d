@shader Reflective/Probe
@tags RenderType=Opaque Queue=Geometry
@property _Color color 1 1 1 1
@property _Reflectivity float 0.85

// Polished metal: the reflection probe's cubemap along the mirrored view ray, blended with a lit
// base colour by a fresnel term, fogged like the rest of the scene.

@pass ForwardBase cull=back zwrite=on ztest=lequal
@vertex
@include common.glsl
in vec3 a_Position;
in vec3 a_Normal;
out vec3 v_World;
out vec3 v_Normal;

void main() {
    v_World = objectToWorld(a_Position);
    v_Normal = objectToWorldNormal(a_Normal);
    gl_Position = worldToClip(v_World);
}

@fragment
@include lighting.glsl
@include fog.glsl
uniform vec3 u_CameraPosition;
uniform samplerCube _ReflectionCube;
uniform vec4 _Color;
uniform float _Reflectivity;
in vec3 v_World;
in vec3 v_Normal;
out vec4 fragColor;

void main() {
    vec3 n = normalize(v_Normal);
    vec3 view = normalize(v_World - u_CameraPosition);
    vec3 reflected = texture(_ReflectionCube, reflect(view, n)).rgb;
    float fresnel = 0.25 + 0.75 * pow(1.0 - max(dot(-view, n), 0.0), 3.0);
    vec3 lit = _Color.rgb * (u_AmbientColor.rgb + u_LightColor.rgb * max(dot(n, -u_LightDirection.xyz), 0.0));
    vec3 colour = mix(lit, reflected, clamp(_Reflectivity * fresnel, 0.0, 1.0));
    fragColor = vec4(applyFog(colour, distance(v_World, u_CameraPosition)), 1.0);
}

@pass ShadowCaster cull=back zwrite=on ztest=lequal
@vertex
@include common.glsl
in vec3 a_Position;

void main() {
    gl_Position = worldToClip(objectToWorld(a_Position));
}

@fragment
out vec4 fragColor;

void main() {
    fragColor = vec4(gl_FragCoord.z);
}
