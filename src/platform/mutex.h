#pragma once
// The named lock object that the platform-services queues construct and lock
// before they touch their queues.  Everything it guards runs on the main
// thread, so it locks nothing: the name is not kept and Lock succeeds at once.
class Mutex {
public:
    explicit Mutex(const char* name) { (void)name; }
    bool Lock() { return true; }
    void Unlock() {}
};
