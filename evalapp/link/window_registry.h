// The program's windows: each exists at most once, is created (and loaded) at its first
// reference and is shown modeless. The registry lives on the program object; a window is built
// from the program object it belongs to.
//
// A window class W derives from ProgramWindow, has a constructor W(Program&, ...) that builds its
// controls (any further arguments come with its first reference), and names itself with
// `static constexpr const char* kName` (its form name, "MainForm", "InitForm", ...). Its Form_Load
// runs once, right after it is created.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qx::app {

class Program;
class WindowRegistry;

class ProgramWindow {
public:
    virtual ~ProgramWindow() = default;

    // The load: runs once, when the window is created.
    virtual void Form_Load() {}
    // The close action: runs when the window is unloaded through the registry.
    virtual void Form_Unload() {}

    // Shows the window modeless and brings it in front.
    virtual void showModeless() = 0;
    // Takes the window off the screen; nothing else happens.
    virtual void hideWindow() = 0;
    // Destroys the window once the handler that is running has returned.
    virtual void disposeLater() { delete this; }
    // Stops its timers for good: nothing of a window that is unloaded or whose program has ended
    // starts again, whatever a handler still in progress does once it goes on.
    virtual void stopTimers() {}

    // The registry that created the window, and its name there.
    void registeredIn(WindowRegistry& registry, const char* name)
    {
        registry_ = &registry;
        name_ = name;
    }
    // True while the registry that created it holds it and the program has not ended (a window
    // made outside a registry counts as loaded).
    bool loaded() const;

protected:
    // Unloads the window through the registry that holds it (its close action runs), unless the
    // registry no longer holds it.
    void unloadSelf();

private:
    WindowRegistry* registry_ = nullptr;
    const char* name_ = nullptr;
};

class WindowRegistry {
public:
    explicit WindowRegistry(Program& program) : program_(program) {}
    ~WindowRegistry() { releaseAll(); }
    WindowRegistry(const WindowRegistry&) = delete;
    WindowRegistry& operator=(const WindowRegistry&) = delete;

    // The window, created and loaded at the first reference. The window counts as loaded from
    // the moment it is created: a load that fails leaves it in place and the error goes to the
    // caller.
    template <class W, class... Args>
    W& get(Args&&... args)
    {
        if (W* w = find<W>()) return *w;
        auto owned = std::make_unique<W>(program_, std::forward<Args>(args)...);
        W& w = *owned;
        w.registeredIn(*this, W::kName);
        entries_.push_back({W::kName, std::move(owned)});
        w.Form_Load();
        return w;
    }

    // The window when it is loaded, else null.
    template <class W>
    W* find() const
    {
        return dynamic_cast<W*>(find(W::kName));
    }
    ProgramWindow* find(std::string_view name) const
    {
        for (const Entry& e : entries_)
            if (e.name == name) return e.window.get();
        return nullptr;
    }

    // Loads the window when needed and shows it modeless in front; an open window is only
    // brought forward.
    template <class W, class... Args>
    W& open(Args&&... args)
    {
        W& w = get<W>(std::forward<Args>(args)...);
        w.showModeless();
        return w;
    }

    // Runs the window's close action, takes it off the screen and releases it; nothing when it
    // is not loaded. The window is forgotten before its close action runs, so a close action
    // that unloads it again does nothing.
    void unload(std::string_view name)
    {
        std::unique_ptr<ProgramWindow> w = take(name);
        if (!w) return;
        struct Dispose {
            std::unique_ptr<ProgramWindow>& w;
            ~Dispose()
            {
                w->hideWindow();
                w->stopTimers();  // for good: nothing of an unloaded window runs again
                w.release()->disposeLater();
            }
        } dispose{w};
        w->Form_Unload();
    }

    // The loaded windows' names, in the order they were created.
    std::vector<std::string> loaded() const
    {
        std::vector<std::string> names;
        for (const Entry& e : entries_) names.push_back(e.name);
        return names;
    }

    // The end of the program: every window goes off the screen at once, without its close
    // action, and its timers stop for good. The windows stay in memory until releaseAll.
    void endProgram()
    {
        ended_ = true;
        for (Entry& e : entries_) {
            e.window->hideWindow();
            e.window->stopTimers();
        }
    }
    bool ended() const { return ended_; }

    // Destroys every window, the newest first (at the very end, outside every handler).
    void releaseAll()
    {
        while (!entries_.empty()) {
            std::unique_ptr<ProgramWindow> w = std::move(entries_.back().window);
            entries_.pop_back();
            w.reset();
        }
    }

private:
    struct Entry {
        std::string name;
        std::unique_ptr<ProgramWindow> window;
    };

    std::unique_ptr<ProgramWindow> take(std::string_view name)
    {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if (it->name == name) {
                std::unique_ptr<ProgramWindow> w = std::move(it->window);
                entries_.erase(it);
                return w;
            }
        }
        return nullptr;
    }

    Program& program_;
    std::vector<Entry> entries_;
    bool ended_ = false;
};

inline bool ProgramWindow::loaded() const
{
    return !registry_ || (!registry_->ended() && registry_->find(name_) == this);
}

inline void ProgramWindow::unloadSelf()
{
    // Only while the registry still holds this window under its name: a close that waited must
    // not unload a window opened since under the same name.
    if (registry_ && name_ && registry_->find(name_) == this) registry_->unload(name_);
}

}  // namespace qx::app
