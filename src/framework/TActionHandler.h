#pragma once
// Handlers of named actions: what runs when an action is raised, and on which thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace kivra_sdl2
{

enum ActionHandleType : uint32_t
{
    ACTION_NORMAL = 0,      // main thread, inside the draw lock
    ACTION_DRAW = 1,        // draw thread, during a frame
    ACTION_THREAD_SAFE = 2, // main thread, outside the draw lock
    ACTION_ASYNC = 3,       // a new detached thread per run
    ACTION_ANY = 4,         // raising only: every type
};

class TActionHandler
{
public:
    enum TAHType : uint32_t
    {
        ahtExecuteOnce = 0, // deleted after its first run
        ahtExecuteEndless = 1,
    };

    TActionHandler(void* userData, TAHType type) : UserData(userData), HType(type) {}
    TActionHandler(const TActionHandler&) = delete;
    TActionHandler& operator=(const TActionHandler&) = delete;

    // name: the action whose handlers run; data: the pointer given when it was raised.
    virtual void execute(std::string name, void* data) = 0;
    // The object the handler calls into; the base gives the user data.
    virtual void* GetRelatedObject() { return UserData; }
    virtual ~TActionHandler() = default;

    TAHType GetType() const { return HType; }

    void* UserData;
    std::atomic<bool> Enabled{true};
    TAHType HType;
};

// Calls an argument-less member function on an object it does not own.
template <typename T, typename R = void>
class TahMember : public TActionHandler
{
public:
    using Member = R (T::*)();

    TahMember(T* object, Member member, TAHType type)
        : TActionHandler(nullptr, type), pClass(object), pfMember(member)
    {
    }

    void execute(std::string, void*) override
    {
        if (Enabled && pClass && pfMember)
            (pClass->*pfMember)();
    }

    void* GetRelatedObject() override { return pClass; }

protected:
    T* pClass;
    Member pfMember;
};

// Calls a member function with the action name, the action data and the user data.
template <typename T>
class TahMemberLarge : public TActionHandler
{
public:
    using Member = void (T::*)(std::string name, void* data, void* userData);

    TahMemberLarge(T* object, Member member, void* userData, TAHType type)
        : TActionHandler(userData, type), pClass(object), pfMember(member)
    {
    }

    void execute(std::string name, void* data) override
    {
        if (Enabled && pClass && pfMember)
            (pClass->*pfMember)(std::move(name), data, UserData);
    }

    void* GetRelatedObject() override { return pClass; }

protected:
    T* pClass;
    Member pfMember;
};

// Calls a function object with the action name and data.
class TahLambda : public TActionHandler
{
public:
    using Function = std::function<void(std::string name, void* data)>;

    TahLambda(Function lambda, TAHType type) : TActionHandler(nullptr, type), mLambda(std::move(lambda)) {}

    void execute(std::string name, void* data) override
    {
        if (mLambda)
            mLambda(std::move(name), data);
    }

protected:
    Function mLambda;
};

// Calls a plain function with the user data, the action data and the action name.
class TahCallback : public TActionHandler
{
public:
    using Function = void (*)(void* userData, void* data, std::string name);

    TahCallback(Function callback, void* userData, TAHType type) : TActionHandler(userData, type), Callback(callback)
    {
    }

    void execute(std::string name, void* data) override
    {
        if (Enabled && Callback)
            Callback(UserData, data, std::move(name));
    }

    void* GetRelatedObject() override { return reinterpret_cast<void*>(Callback); }

protected:
    Function Callback;
};

// Wraps a handler registered as ACTION_ASYNC: each run starts a detached thread "asyncAction" that
// runs the wrapped handler. The wrapper owns the wrapped handler; a thread still running keeps it
// alive after the wrapper is gone.
class TAsyncActionHandler : public TActionHandler
{
public:
    explicit TAsyncActionHandler(TActionHandler* handler);
    ~TAsyncActionHandler() override;

    void execute(std::string name, void* data) override;
    void* GetRelatedObject() override;

    TActionHandler* GetWrapped() const;
    // Gives the wrapped handler back to the caller: the wrapper and its threads no longer delete it.
    TActionHandler* ReleaseWrapped();

private:
    struct Holder;
    std::shared_ptr<Holder> pHandler;
};

} // namespace kivra_sdl2
