#include "engine/render/assets/shader.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <regex>

#include "engine/core/assets.h"
#include "engine/core/log.h"
#include "engine/render/assets/shader_parser.h"

// Variant source and line mapping.
//
// Each stage handed to the device is:
//     #version 300 es
//     precision highp float; precision highp int; (and lowp sampler defaults, one a line)
//     #define KEYWORD            one per enabled keyword the shader declares, sorted
//     #line N                    N = the .shader line the stage's first line is on
//     the stage's lines, with "#line" markers where they skip (see shader_parser.cpp)
// so a compiler message "0:L(col): ..." (Mesa) or "ERROR: 0:L: ..." (ANGLE and others) names
// line L of the .shader file itself when L < 100000, and line L % 100000 of the include file
// named by the marker "#line K00001 // include/NAME.glsl" (K = L / 100000) otherwise.
// Shader::program() rewrites such prefixes to "FILE:LINE:" before logging.
namespace engine {
namespace {

struct Library {
    std::mutex mutex;
    bool loaded = false;
    std::filesystem::path loadedFrom;  // Assets::root() when loaded
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> byName;
};

// Never destroyed: shaders hold device programs, and exit-time destruction could reach a device
// that is already gone.
Library& library() {
    static auto* lib = new Library();
    return *lib;
}

std::string keywordList(const std::set<std::string, std::less<>>& keywords) {
    std::string s;
    for (const auto& k : keywords) {
        if (!s.empty()) {
            s += ' ';
        }
        s += k;
    }
    return s;
}

// Samplers default to lowp as a phone's fragment shaders do; one that reads depth or heights
// declares itself highp, since lowp keeps only 1/256 steps.
constexpr const char* kPrologue =
    "#version 300 es\n"
    "precision highp float;\n"
    "precision highp int;\n"
    "precision lowp sampler2D;\n"
    "precision lowp samplerCube;\n"
    "precision lowp sampler3D;\n"
    "precision lowp sampler2DArray;\n"
    "precision lowp sampler2DShadow;\n"
    "precision lowp samplerCubeShadow;\n";

// Include band numbers to file names, from the include markers in a stage's source.
void collectIncludes(const std::string& source, std::map<int, std::string>& out) {
    static const std::regex marker(R"(#line (\d+) // (\S+))");
    for (auto it = std::sregex_iterator(source.begin(), source.end(), marker);
         it != std::sregex_iterator(); ++it) {
        out[std::stoi((*it)[1].str()) / shader_parser::kIncludeLineBand] = (*it)[2].str();
    }
}

// "0:42(5): error" / "ERROR: 0:42: 'x'" → "FILE:42: ..." line by line; lines in an include's
// band name the include.
std::string mapErrorLines(const std::string& log, const std::string& file,
                          const std::map<int, std::string>& includes, bool* mapped) {
    static const std::regex prefix(
        R"(^((?:ERROR|WARNING|error|warning):\s*)?(\d+):(\d+)(\(\d+\))?:?\s*)");
    std::string out;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) {
            end = log.size();
        }
        const std::string line = log.substr(start, end - start);
        std::smatch m;
        std::string where;
        if (std::regex_search(line, m, prefix) && m[3].length() <= 9) {
            const int number = std::stoi(m[3].str());
            const int band = number / shader_parser::kIncludeLineBand;
            if (band == 0) {
                where = file + ":" + std::to_string(number);
            } else if (auto f = includes.find(band); f != includes.end()) {
                where = f->second + ":" + std::to_string(number % shader_parser::kIncludeLineBand);
            }
        }
        if (!where.empty()) {
            out += where + ": " + m[1].str() + m.suffix().str();
            *mapped = true;
        } else {
            out += line;
        }
        out += '\n';
        start = end + 1;
    }
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
    }
    return out;
}

std::shared_ptr<Shader> loadFile(const std::filesystem::path& path, const std::string& label) {
    std::string error;
    const auto text = Assets::readText(path, &error);
    if (!text) {
        Log::engineError("shader " + label + ": " + error);
        return nullptr;
    }
    auto shader = Shader::parse(*text, label, &error);
    if (!shader) {
        Log::engineError(error);
    }
    return shader;
}

void loadLocked(Library& lib) {
    lib.byName.clear();
    lib.loaded = true;
    lib.loadedFrom = Assets::root();
    const std::filesystem::path dir = Assets::root() / "shaders";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec)) {
        Log::engineWarning("no shader folder at " + dir.string());
        return;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.is_regular_file(ec) && entry.path().extension() == ".shader") {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());
    std::map<std::string, std::string, std::less<>> fileOf;
    for (const auto& path : files) {
        const std::string label = path.filename().string();
        auto shader = loadFile(path, label);
        if (!shader) {
            continue;
        }
        if (auto it = fileOf.find(shader->name()); it != fileOf.end()) {
            Log::engineError(label + ": shader name \"" + shader->name() +
                             "\" is already used by " + it->second + "; this one is ignored");
            continue;
        }
        fileOf[shader->name()] = label;
        lib.byName[shader->name()] = std::move(shader);
    }
}

}  // namespace

std::shared_ptr<Shader> Shader::find(std::string_view name) {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    // Loaded on first use, and again when the asset folder moved since.
    if (!lib.loaded || lib.loadedFrom != Assets::root()) {
        loadLocked(lib);
    }
    auto it = lib.byName.find(name);
    return it != lib.byName.end() ? it->second : nullptr;
}

std::shared_ptr<Shader> Shader::parse(const std::string& text, const std::string& file,
                                      std::string* error) {
    shader_parser::ParsedShader parsed;
    if (!shader_parser::parse(text, file, shader_parser::assetIncludeReader(), parsed, error)) {
        return nullptr;
    }
    auto shader = std::make_shared<Shader>();
    shader->name_ = std::move(parsed.name);
    shader->file_ = file;
    shader->tags_ = std::move(parsed.tags);
    shader->properties_ = std::move(parsed.properties);
    shader->keywords_ = std::move(parsed.keywords);
    shader->passes_ = std::move(parsed.passes);
    shader->renderQueue_ = parsed.renderQueue;
    return shader;
}

void Shader::loadLibrary() {
    Library& lib = library();
    std::lock_guard lock(lib.mutex);
    loadLocked(lib);
}

void Shader::clearLibrary() {
    Library& lib = library();
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> old;
    {
        std::lock_guard lock(lib.mutex);
        old.swap(lib.byName);
        lib.loaded = false;
    }
}

Shader::~Shader() {
    if (GpuUploader* device = GpuUploader::currentIf(programsDevice_)) {
        for (const auto& [key, program] : programs_) {
            if (program != 0) {
                device->destroyProgram(program);
            }
        }
    }
}

std::string Shader::tag(std::string_view key) const {
    auto it = tags_.find(key);
    return it != tags_.end() ? it->second : std::string();
}

const ShaderProperty* Shader::property(std::string_view name) const {
    for (const auto& p : properties_) {
        if (p.name == name) {
            return &p;
        }
    }
    return nullptr;
}

int Shader::findPass(std::string_view name) const {
    for (size_t i = 0; i < passes_.size(); ++i) {
        if (passes_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

ProgramSource Shader::variantSource(int pass,
                                    const std::set<std::string, std::less<>>& keywords) const {
    ProgramSource src;
    if (pass < 0 || pass >= static_cast<int>(passes_.size())) {
        return src;
    }
    const ShaderPass& p = passes_[static_cast<size_t>(pass)];
    std::set<std::string, std::less<>> used;
    for (const auto& k : keywords) {
        if (std::find(keywords_.begin(), keywords_.end(), k) != keywords_.end()) {
            used.insert(k);
        }
    }
    std::string defines;
    for (const auto& k : used) {
        defines += "#define " + k + "\n";
    }
    src.label = file_ + " pass " + p.name;
    if (!used.empty()) {
        src.label += " [" + keywordList(used) + "]";
    }
    auto stage = [&](const std::string& body, int firstLine) {
        return std::string(kPrologue) + defines + "#line " + std::to_string(firstLine) + "\n" +
               body;
    };
    src.vertex = stage(p.vertexSource, p.vertexLine);
    src.fragment = stage(p.fragmentSource, p.fragmentLine);
    return src;
}

GpuHandle Shader::program(int pass, const std::set<std::string, std::less<>>& enabledKeywords) {
    if (pass < 0 || pass >= static_cast<int>(passes_.size())) {
        const std::string key = "pass " + std::to_string(pass);
        if (failed_.insert(key).second) {
            Log::engineError(file_ + ": shader " + name_ + " has no pass " + std::to_string(pass));
        }
        return 0;
    }
    std::set<std::string, std::less<>> used;
    for (const auto& k : enabledKeywords) {
        if (std::find(keywords_.begin(), keywords_.end(), k) != keywords_.end()) {
            used.insert(k);
        }
    }
    GpuUploader* device = GpuUploader::current();
    if (device == nullptr) {
        return 0;
    }
    if (device->serial() != programsDevice_) {
        // Programs of an earlier device (a lost context, an ended engine) went with it.
        programs_.clear();
        programsDevice_ = device->serial();
    }
    const std::string key = std::to_string(pass) + "|" + keywordList(used);
    if (auto it = programs_.find(key); it != programs_.end()) {
        return it->second;
    }
    if (failed_.contains(key)) {
        return 0;
    }
    const ProgramSource src = variantSource(pass, used);
    std::string error;
    const GpuHandle handle = device->createProgram(src, &error);
    if (handle == 0) {
        failed_.insert(key);
        std::map<int, std::string> includes;
        collectIncludes(src.vertex, includes);
        collectIncludes(src.fragment, includes);
        bool mapped = false;
        std::string message = mapErrorLines(error, file_, includes, &mapped);
        const ShaderPass& p = passes_[static_cast<size_t>(pass)];
        if (!mapped && message.find(file_ + ":") == std::string::npos) {
            // Nothing in the log names a line (a link error, say): point at the pass.
            message = file_ + ":" + std::to_string(p.vertexLine - 1) + ": " +
                      (message.empty() ? "compile failed" : message);
        }
        Log::engineError("shader " + name_ + " (" + src.label + ") failed to compile: " + message);
        return 0;
    }
    programs_[key] = handle;
    return handle;
}

uint64_t Shader::nextSerial() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

}  // namespace engine
