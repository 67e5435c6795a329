#include "read_ahead.h"

#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <new>
#include <pthread.h>
#include <unistd.h>

namespace tracecheck {

std::shared_ptr<ReadAhead> ReadAhead::start(int fd) {
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    std::shared_ptr<ReadAhead> self(new (std::nothrow) ReadAhead(own));
    if (!self) {
        close(own);
        return nullptr;
    }
    // The thread's own handle; it drops it when it ends.
    auto *handle = new (std::nothrow) std::shared_ptr<ReadAhead>(self);
    if (handle == nullptr)
        return nullptr;
    // It calls read and the allocator, nothing deep: a small stack keeps
    // the thread from counting against a tight address-space limit.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, PTHREAD_STACK_MIN + (1 << 16));
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    const int failed = pthread_create(&thread, &attr, &ReadAhead::run, handle);
    pthread_attr_destroy(&attr);
    if (failed != 0) {
        delete handle;
        return nullptr;
    }
    return self;
}

ReadAhead::~ReadAhead() {
    close(fd_);
}

void *ReadAhead::run(void *self) {
    std::shared_ptr<ReadAhead> handle = std::move(*static_cast<std::shared_ptr<ReadAhead> *>(self));
    delete static_cast<std::shared_ptr<ReadAhead> *>(self);
    handle->read_all();
    return nullptr;
}

ReadAhead::Block ReadAhead::block_to_fill() {
    std::unique_lock lock(m_);
    for (;;) {
        if (stopped_)
            return nullptr;
        if (!spare_.empty()) {
            Block b = std::move(spare_.back());
            spare_.pop_back();
            return b;
        }
        if (allocated_ < max_blocks) {
            Block b(new (std::nothrow) char[block_bytes]);
            if (b) {
                ++allocated_;
                return b;
            }
            if (allocated_ == 0) {
                // Not one block: nothing could come back to wait for.
                ended_ = true;
                error_ = ENOMEM;
                changed_.notify_all();
                return nullptr;
            }
        }
        // As far ahead as it may go, or out of memory: wait for a block
        // back. Every block allocated and not spare is read and waiting or
        // held by the consumer, which gives it back when it takes the next,
        // so one comes back unless the consumer stops.
        changed_.wait(lock);
    }
}

void ReadAhead::read_all() {
    for (;;) {
        Block b = block_to_fill();
        if (!b)
            return;
        ssize_t n;
        do
            n = read(fd_, b.get(), block_bytes);
        while (n < 0 && errno == EINTR);
        const int err = n < 0 ? errno : 0;
        std::lock_guard lock(m_);
        if (n > 0) {
            full_.emplace_back(std::move(b), static_cast<std::size_t>(n));
        } else {
            ended_ = true;
            error_ = err;
        }
        changed_.notify_all();
        if (ended_)
            return;
    }
}

ReadAhead::Taken
ReadAhead::take(const std::optional<std::chrono::steady_clock::time_point> &deadline) {
    std::unique_lock lock(m_);
    const auto ready = [&] { return !full_.empty() || ended_; };
    if (deadline) {
        if (!changed_.wait_until(lock, *deadline, ready))
            return {Taken::Kind::TimedOut, nullptr, 0, 0};
    } else {
        changed_.wait(lock, ready);
    }
    if (!full_.empty()) {
        auto [block, len] = std::move(full_.front());
        full_.pop_front();
        changed_.notify_all();
        return {Taken::Kind::Block, std::move(block), len, 0};
    }
    if (error_ != 0)
        return {Taken::Kind::Error, nullptr, 0, error_};
    return {Taken::Kind::End, nullptr, 0, 0};
}

void ReadAhead::give_back(Block block) {
    std::lock_guard lock(m_);
    spare_.push_back(std::move(block));
    changed_.notify_all();
}

void ReadAhead::stop() {
    std::lock_guard lock(m_);
    stopped_ = true;
    full_.clear();
    spare_.clear();
    changed_.notify_all();
}

} // namespace tracecheck
