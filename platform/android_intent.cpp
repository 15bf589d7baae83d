/*
 * Stands in for Java objects and classes on the desktop. A construction or call is matched by
 * class, method name and argument count; a match works on the State behind the object, and calls
 * without a match are logged as well. Copies of an AndroidJavaObject share their State, so an
 * intent changed through one reference is changed for all of them. The one call that leads outside
 * is startActivity, which hands a send intent, bare or inside a chooser, to the share sheet.
 */
#include "platform/android_intent.h"

#include <map>
#include <mutex>

#include "engine/core/log.h"
#include "platform/share_sheet.h"

namespace platform {

namespace {

constexpr std::string_view kIntent = "android.content.Intent";
constexpr std::string_view kActivity = "android.app.Activity";
constexpr const char* kActionSend = "android.intent.action.SEND";
constexpr const char* kActionChooser = "android.intent.action.CHOOSER";
constexpr const char* kExtraSubject = "android.intent.extra.SUBJECT";
constexpr const char* kExtraText = "android.intent.extra.TEXT";
constexpr const char* kExtraIntent = "android.intent.extra.INTENT";
constexpr const char* kExtraTitle = "android.intent.extra.TITLE";

struct IntentStatic {
    std::string_view name;
    const char* value;
};

constexpr IntentStatic kIntentStatics[] = {
    {"ACTION_SEND", kActionSend},       {"ACTION_VIEW", "android.intent.action.VIEW"},
    {"ACTION_CHOOSER", kActionChooser}, {"EXTRA_SUBJECT", kExtraSubject},
    {"EXTRA_TEXT", kExtraText},         {"EXTRA_INTENT", kExtraIntent},
    {"EXTRA_TITLE", kExtraTitle},
};

// The mutex covers both the lines and the id counter. It is not recursive, so code holding it must
// not call record or newState.
struct CallLog {
    std::mutex mutex;
    std::vector<std::string> lines;
    int nextId = 1;
};

CallLog& callLog() {
    static CallLog log;
    return log;
}

void record(std::string line) {
    std::lock_guard lock(callLog().mutex);
    callLog().lines.push_back(std::move(line));
}

std::string argList(const std::vector<JavaValue>& args) {
    std::string out = "(";
    for (size_t i = 0; i < args.size(); ++i) {
        out += (i > 0 ? ", " : "") + args[i].describe();
    }
    return out + ")";
}

void noStandIn(std::string_view what) {
    engine::Log::engineWarning("no desktop stand-in for " + std::string(what) +
                               "; it does nothing");
}

}  // namespace

// What the desktop keeps of a Java object: enough of an intent to act on it when started.
struct AndroidJavaObject::State {
    std::string className;
    std::string label;
    std::string action;
    std::string type;
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, JavaValue, std::less<>> extras;
};

namespace {

std::shared_ptr<AndroidJavaObject::State> newState(std::string_view className) {
    auto s = std::make_shared<AndroidJavaObject::State>();
    s->className = std::string(className);
    // Ids run across classes: an intent labelled @1 is followed by @2 whatever is made next. The
    // lock ends with this function, before construct calls record, which takes it again.
    std::lock_guard lock(callLog().mutex);
    s->label = s->className + "@" + std::to_string(callLog().nextId++);
    return s;
}

std::string stringExtra(const AndroidJavaObject::State& intent, std::string_view key) {
    auto it = intent.extras.find(key);
    // A missing extra and one that is not a string both read as empty.
    return it == intent.extras.end() ? std::string() : it->second.asString();
}

}  // namespace

// ---- JavaValue ----

JavaValue::JavaValue(AndroidJavaObject v) {
    // A null object is stored as the empty alternative, so isNull and describe deal with a single
    // kind of null.
    if (!v.isNull()) {
        value_ = std::move(v);
    }
}

bool JavaValue::isNull() const {
    return std::holds_alternative<std::monostate>(value_);
}

std::string JavaValue::asString() const {
    const std::string* s = std::get_if<std::string>(&value_);
    return s != nullptr ? *s : std::string();
}

AndroidJavaObject JavaValue::asObject() const {
    const AndroidJavaObject* o = std::get_if<AndroidJavaObject>(&value_);
    return o != nullptr ? *o : AndroidJavaObject();
}

std::string JavaValue::describe() const {
    // std::visit must be able to call this for every alternative, so a type added to the variant
    // needs its case here. Floats print with six decimals, 1.5 as 1.500000, and quotes inside
    // strings are not escaped.
    struct Describe {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const { return std::to_string(f); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const AndroidJavaObject& o) const { return o.label(); }
    };
    return std::visit(Describe{}, value_);
}

// ---- AndroidJavaObject ----

const std::string& AndroidJavaObject::className() const {
    // Gives a null object something lasting to return by reference.
    static const std::string none;
    return state_ ? state_->className : none;
}

std::string AndroidJavaObject::label() const {
    return state_ ? state_->label : "null";
}

std::shared_ptr<AndroidJavaObject::State> AndroidJavaObject::construct(
    std::string_view className, const std::vector<JavaValue>& args) {
    auto s = newState(className);
    record("new " + s->label + argList(args));
    // An intent takes its first argument as the action; further arguments appear only in the log.
    // Other classes get a labelled object without behaviour.
    if (className == kIntent && !args.empty()) {
        s->action = args[0].asString();
    } else if (className != kIntent) {
        noStandIn("new " + std::string(className));
    }
    return s;
}

JavaValue AndroidJavaObject::invoke(std::string_view method,
                                    const std::vector<JavaValue>& args) const {
    if (!state_) {
        engine::Log::engineError("Java call " + std::string(method) + " on a null object");
        return {};
    }
    State& s = *state_;
    JavaValue result;
    const bool intent = s.className == kIntent;
    // Setters return the receiver, as Java's Intent does, so that calls can be chained.
    if (intent && method == "setAction" && args.size() == 1) {
        s.action = args[0].asString();
        result = *this;
    } else if (intent && method == "setType" && args.size() == 1) {
        s.type = args[0].asString();
        result = *this;
    } else if (intent && method == "putExtra" && args.size() == 2) {
        s.extras.insert_or_assign(args[0].asString(), args[1]);
        result = *this;
    } else if (intent && method == "getAction" && args.empty()) {
        result = s.action;
    } else if (intent && method == "getType" && args.empty()) {
        result = s.type;
    } else if (intent && method == "getStringExtra" && args.size() == 1) {
        auto it = s.extras.find(args[0].asString());
        result = it != s.extras.end() && it->second.isString() ? it->second : JavaValue();
    } else if (s.className == kActivity && method == "startActivity" && args.size() == 1) {
        result = JavaValue();
    } else {
        noStandIn(s.className + "." + std::string(method) + argList(args));
    }
    std::string line = s.label + "." + std::string(method) + argList(args);
    // asObject gives null for a string result and *this is not null here, so strings are written
    // out and only a returned receiver is left off.
    if (!result.isNull() && !(result.asObject() == *this)) {
        line += " -> " + result.describe();
    }
    record(std::move(line));

    if (s.className == kActivity && method == "startActivity" && args.size() == 1) {
        // Keeps the started object alive while `target` points into it.
        const AndroidJavaObject started = args[0].asObject();
        const State* target = started.state_.get();
        if (target != nullptr && target->action == kActionChooser) {
            // A chooser carries the real intent as an extra. asObject returns a temporary, but the
            // extras map still owns the same State, so the raw pointer stays valid. Only one level
            // is opened: a chooser inside a chooser ends in the warning.
            auto inner = target->extras.find(kExtraIntent);
            target =
                inner != target->extras.end() ? inner->second.asObject().state_.get() : nullptr;
        }
        if (target != nullptr && target->className == kIntent && target->action == kActionSend) {
            ShareSheet::presentOnDesktop(stringExtra(*target, kExtraSubject),
                                         stringExtra(*target, kExtraText));
        } else {
            noStandIn("starting " + started.label());
        }
    }
    return result;
}

// ---- AndroidJavaClass ----

JavaValue AndroidJavaClass::getStatic(std::string_view field) const {
    JavaValue result;
    if (className_ == kIntent) {
        for (const IntentStatic& st : kIntentStatics) {
            if (st.name == field) {
                result = st.value;
            }
        }
    }
    if (result.isNull()) {
        engine::Log::engineError("no static field " + className_ + "." + std::string(field));
    }
    record(className_ + "." + std::string(field) + " -> " + result.describe());
    return result;
}

JavaValue AndroidJavaClass::invokeStatic(std::string_view method,
                                         const std::vector<JavaValue>& args) const {
    JavaValue result;
    if (className_ == kIntent && method == "createChooser" && args.size() == 2) {
        auto chooser = newState(kIntent);
        // The chooser gets an id but no `new` line in the log: with the wrapped intent as @1, the
        // line for this call ends in android.content.Intent@2. invoke finds the wrapped intent
        // under the same extra key.
        chooser->action = kActionChooser;
        chooser->extras.insert_or_assign(kExtraIntent, args[0]);
        chooser->extras.insert_or_assign(kExtraTitle, args[1]);
        result = AndroidJavaObject(std::move(chooser));
    } else {
        noStandIn(className_ + "." + std::string(method) + argList(args));
    }
    std::string line = className_ + "." + std::string(method) + argList(args);
    if (!result.isNull()) {
        line += " -> " + result.describe();
    }
    record(std::move(line));
    return result;
}

AndroidJavaObject currentActivity() {
    // One State serves every call, so the returned references compare equal. It bypasses newState
    // to keep a fixed label and leave the id counter alone.
    static const std::shared_ptr<AndroidJavaObject::State> activity = [] {
        auto s = std::make_shared<AndroidJavaObject::State>();
        s->className = std::string(kActivity);
        s->label = "currentActivity";
        return s;
    }();
    return AndroidJavaObject(activity);
}

std::vector<std::string> javaCallLog() {
    std::lock_guard lock(callLog().mutex);
    return callLog().lines;
}

void clearJavaCallLog() {
    std::lock_guard lock(callLog().mutex);
    callLog().lines.clear();
    // Objects made earlier keep their labels, so after a clear a new object can carry the same
    // label as an old one.
    callLog().nextId = 1;
}

}  // namespace platform
