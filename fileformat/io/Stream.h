// The download byte pipe between the browser's stream writes and the world loader.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

class CTvx_Stream {
public:
    // One browser write: a heap copy of its bytes. The record stays in the pipe's list until the
    // pipe is destroyed; only its data is freed once every byte has been read.
    class CTvx_StreamBlock {
    public:
        CTvx_StreamBlock(char* data, int32_t length) : length_(length), data_(data) {}
        // Frees its own data only; the pipe deletes the chain iteratively, so that a long
        // download cannot exhaust the stack.
        virtual ~CTvx_StreamBlock() { delete[] data_; }
        CTvx_StreamBlock(const CTvx_StreamBlock&) = delete;
        CTvx_StreamBlock& operator=(const CTvx_StreamBlock&) = delete;

        // Appends a block at the end of the chain that starts here.
        void Add(CTvx_StreamBlock* block);
        CTvx_StreamBlock* GetNext() const { return next_; }
        void SetReady(bool ready) { ready_ = ready; }
        bool IsReady() const { return ready_; }
        // Marking a block used frees its data: every byte has been read.
        void SetUsed(bool used);
        bool IsUsed() const { return used_; }

    private:
        friend class CTvx_Stream;
        int32_t read_pos_ = 0;
        int32_t length_ = 0;
        char* data_ = nullptr;
        CTvx_StreamBlock* next_ = nullptr;
        bool ready_ = false;
        bool used_ = false;
    };

    CTvx_Stream();
    virtual ~CTvx_Stream();
    CTvx_Stream(const CTvx_Stream&) = delete;
    CTvx_Stream& operator=(const CTvx_Stream&) = delete;

    // Appends a copy of n bytes (n <= 0: nothing).
    void WriteBuffer(const char* data, int32_t n);
    // Delivers up to n bytes in write order, waiting (without spinning) for data, end or stop.
    int32_t FRead(void* dest, int32_t n);
    void SetStopLoad(bool stop);
    bool GetStopLoad() const;
    void SetEof(bool eof);
    bool GetEof() const;
    // Null-tolerant forms: the end flag of a null pipe reads as set; setting it does nothing.
    static bool GetEof(const CTvx_Stream* pipe) { return pipe == nullptr || pipe->GetEof(); }
    static void SetEof(CTvx_Stream* pipe, bool eof) {
        if (pipe) pipe->SetEof(eof);
    }

private:
    // The writer may run on another thread: the list and both flags are guarded by the mutex,
    // and every change a waiting reader cares about is signalled on the condition variable.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    CTvx_StreamBlock* first_ = nullptr;
    CTvx_StreamBlock* current_ = nullptr;
    CTvx_StreamBlock* last_ = nullptr;
    bool stop_ = false;
    bool eof_ = false;
};
