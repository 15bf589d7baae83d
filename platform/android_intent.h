#pragma once

// The slice of Android's Java API the game calls, by class, field and method name, as on a
// phone:
//   AndroidJavaClass intentClass("android.content.Intent");
//   AndroidJavaObject intent("android.content.Intent");
//   intent.call("setAction", intentClass.getStatic("ACTION_SEND"));
//   intent.call("setType", "text/plain");
//   intent.call("putExtra", intentClass.getStatic("EXTRA_SUBJECT"), subject);
//   JavaValue chooser = intentClass.callStatic("createChooser", intent, "Share Via");
//   currentActivity().call("startActivity", chooser);
// This build has no Java VM: every object is a stand-in that keeps its state (an intent's
// action, type and extras), every construction and call lands in a call log tests read, and
// starting a share chooser shows the desktop share sheet (platform/share_sheet.h).
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

class JavaValue;

// A reference to a Java object; default-constructed, Java's null.
class AndroidJavaObject {
public:
    AndroidJavaObject() = default;
    // new className(args...)
    template <class... Args>
    explicit AndroidJavaObject(std::string_view className, Args&&... args);

    // this.method(args...)
    template <class... Args>
    JavaValue call(std::string_view method, Args&&... args) const;

    bool isNull() const { return state_ == nullptr; }
    const std::string& className() const;
    // How the call log names this object: "android.content.Intent@1".
    std::string label() const;
    bool operator==(const AndroidJavaObject& other) const { return state_ == other.state_; }

    struct State;

private:
    friend class AndroidJavaClass;
    friend AndroidJavaObject currentActivity();
    explicit AndroidJavaObject(std::shared_ptr<State> state) : state_(std::move(state)) {}
    static std::shared_ptr<State> construct(std::string_view className,
                                            const std::vector<JavaValue>& args);
    JavaValue invoke(std::string_view method, const std::vector<JavaValue>& args) const;

    std::shared_ptr<State> state_;
};

// A Java value passed to or returned from a call: null, boolean, int, float, string, object.
class JavaValue {
public:
    JavaValue() = default;
    JavaValue(bool v) : value_(v) {}
    JavaValue(int v) : value_(v) {}
    JavaValue(float v) : value_(v) {}
    JavaValue(const char* v) : value_(std::string(v)) {}
    JavaValue(std::string_view v) : value_(std::string(v)) {}
    JavaValue(std::string v) : value_(std::move(v)) {}
    JavaValue(AndroidJavaObject v);

    bool isNull() const;
    bool isString() const { return std::holds_alternative<std::string>(value_); }
    // The string, or "" for any other value.
    std::string asString() const;
    // The object, or null for any other value.
    AndroidJavaObject asObject() const;
    // As the call log writes it: "text" quoted, objects by label, null as null.
    std::string describe() const;

private:
    std::variant<std::monostate, bool, int, float, std::string, AndroidJavaObject> value_;
};

// A Java class, for its static fields and methods.
class AndroidJavaClass {
public:
    explicit AndroidJavaClass(std::string className) : className_(std::move(className)) {}

    // className.field; an unknown field is an engine error and reads as null.
    JavaValue getStatic(std::string_view field) const;
    // className.method(args...)
    template <class... Args>
    JavaValue callStatic(std::string_view method, Args&&... args) const {
        return invokeStatic(method, {JavaValue(std::forward<Args>(args))...});
    }

    const std::string& className() const { return className_; }

private:
    JavaValue invokeStatic(std::string_view method, const std::vector<JavaValue>& args) const;

    std::string className_;
};

// The running activity ("currentActivity" in the call log).
AndroidJavaObject currentActivity();

// Every construction, static read and call since the last clear, in order, one line each:
//   new android.content.Intent@1()
//   android.content.Intent.ACTION_SEND -> "android.intent.action.SEND"
//   android.content.Intent@1.setType("text/plain")
// A line ends with " -> RESULT" when the call returned something other than null or its own
// receiver.
std::vector<std::string> javaCallLog();
// Empties the log and numbers new objects from 1 again.
void clearJavaCallLog();

template <class... Args>
AndroidJavaObject::AndroidJavaObject(std::string_view className, Args&&... args)
    : state_(construct(className, {JavaValue(std::forward<Args>(args))...})) {}

template <class... Args>
JavaValue AndroidJavaObject::call(std::string_view method, Args&&... args) const {
    return invoke(method, {JavaValue(std::forward<Args>(args))...});
}

}  // namespace platform
