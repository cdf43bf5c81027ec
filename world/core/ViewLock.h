// The world's bracket around changes made outside its frame step. The world's own bracket does
// nothing; the host's world makes it a lock that Java threads share with the browser's thread.
#pragma once

#include <chrono>

namespace tvx::world {

class ViewLock {
public:
    // Taken before any change of the world made outside the frame step and released after it;
    // the world's own calls nest.
    virtual void getviewobjcontrol() = 0;
    virtual void releaseviewobjcontrol() = 0;
    // The bracket when it can be had within the time; false (not taken) otherwise.
    virtual bool trygetviewobjcontrol(std::chrono::milliseconds wait) = 0;

    // Holds the bracket of a world, if any, for a scope and releases it on every path.
    class Bracket {
    public:
        explicit Bracket(ViewLock* lock) : lock_(lock) {
            if (lock_) lock_->getviewobjcontrol();
        }
        ~Bracket() {
            if (lock_) lock_->releaseviewobjcontrol();
        }
        Bracket(const Bracket&) = delete;
        Bracket& operator=(const Bracket&) = delete;

    private:
        ViewLock* lock_;
    };

protected:
    ~ViewLock() = default;
};

}  // namespace tvx::world
