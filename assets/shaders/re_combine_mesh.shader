@shader RE/CombineMesh
@tags RenderType=Opaque Queue=Geometry
@keywords ENABLE_ALPHA_TEST
@property _MainTex texture white
@property _Cutoff float 0.5
@property _meshMatrices matrixarray 200

// The combined shadow casters of CombinedShadows: drawn only into shadow maps. Each vertex is in
// its source mesh's local space and takes its source object's local-to-world matrix from
// _meshMatrices at the index in uv2.x (200 = CombinedShadows::maxMatrices() on GL ES). A zero
// matrix (a switched-off or destroyed object) sends every vertex of the object behind the near
// plane, so its triangles vanish. Both faces cast, for leaf cards and thin walls.

@pass ShadowCaster cull=off zwrite=on ztest=lequal
@vertex
@include common.glsl
layout(std140) uniform MeshMatrices {
    mat4 _meshMatrices[200];
};
uniform vec4 _MainTex_ST;
in vec3 a_Position;
in vec2 a_UV;
in vec2 a_UV2;
out vec2 v_UV;

void main() {
    int index = clamp(int(a_UV2.x + 0.5), 0, 199);
    vec4 world = _meshMatrices[index] * vec4(a_Position, 1.0);
    v_UV = a_UV * _MainTex_ST.xy + _MainTex_ST.zw;
    // A matrix's bottom row is (0, 0, 0, 1) unless it is the zero matrix.
    gl_Position = world.w < 0.5 ? vec4(0.0, 0.0, -2.0, 1.0) : worldToClip(world.xyz);
}

@fragment
uniform sampler2D _MainTex;
uniform float _Cutoff;
in vec2 v_UV;
out vec4 fragColor;

void main() {
#ifdef ENABLE_ALPHA_TEST
    if (texture(_MainTex, v_UV).a < _Cutoff) {
        discard;
    }
#endif
    // Depth also as colour, for maps kept in a float colour target.
    fragColor = vec4(gl_FragCoord.z);
}
