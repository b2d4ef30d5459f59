// Virtual streams: abstract binary output and input of fixed-width numbers,
// and their little-endian implementations over a byte buffer or a standard
// stream.
#pragma once

#include "rw/defs.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// A derived class supplies put() for one character and for a block, and good(); the number forms
// are built on those.
class RWvostream {
public:
    virtual ~RWvostream() = default;
    virtual RWvostream& put(char c) = 0;
    virtual RWvostream& put(const char* p, std::size_t n) = 0;
    // Stored as one byte, 1 or 0, whatever the size of bool.
    RWvostream& put(bool b) { return put(static_cast<char>(b ? 1 : 0)); }
    RWvostream& put(std::int16_t v);
    RWvostream& put(std::uint16_t v);
    RWvostream& put(std::int32_t v);
    RWvostream& put(std::uint32_t v);
    RWvostream& put(float v);
    RWvostream& put(double v);
    RWvostream& put(const std::int16_t* p, std::size_t n);
    RWvostream& put(const std::int32_t* p, std::size_t n);
    RWvostream& put(const float* p, std::size_t n);
    RWvostream& put(const double* p, std::size_t n);
    virtual bool good() const = 0;
    bool fail() const { return !good(); }
    explicit operator bool() const { return good(); }
};

// Mirrors RWvostream: each get() must match the put() that wrote the data. After a failure the
// target may be unchanged, so test the stream before using the value.
class RWvistream {
public:
    virtual ~RWvistream() = default;
    virtual RWvistream& get(char& c) = 0;
    virtual RWvistream& get(char* p, std::size_t n) = 0;
    RWvistream& get(bool& b);
    RWvistream& get(std::int16_t& v);
    RWvistream& get(std::uint16_t& v);
    RWvistream& get(std::int32_t& v);
    RWvistream& get(std::uint32_t& v);
    RWvistream& get(float& v);
    RWvistream& get(double& v);
    RWvistream& get(std::int16_t* p, std::size_t n);
    RWvistream& get(std::int32_t* p, std::size_t n);
    RWvistream& get(float* p, std::size_t n);
    RWvistream& get(double* p, std::size_t n);
    virtual bool good() const = 0;
    bool fail() const { return !good(); }
    virtual bool eof() const = 0;
    // Lets code that reads well-formed bytes but rejects their meaning, such as an unknown class
    // tag, fail the stream itself.
    virtual void setFail() = 0;
    explicit operator bool() const { return good(); }
};

// Binary output into a standard stream.
class RWbostream : public RWvostream {
public:
    explicit RWbostream(std::ostream& os) : os_(os) {}
    using RWvostream::put;
    // Declaring put() here would hide the inherited number forms without the using line above;
    // put(std::int32_t) would then convert to char and write one byte.
    RWvostream& put(char c) override;
    RWvostream& put(const char* p, std::size_t n) override;
    bool good() const override;

private:
    // Held by reference and not owned, so the standard stream must outlive this object.
    std::ostream& os_;
};

// Binary input from a standard stream.
class RWbistream : public RWvistream {
public:
    explicit RWbistream(std::istream& is) : is_(is) {}
    using RWvistream::get;
    RWvistream& get(char& c) override;
    RWvistream& get(char* p, std::size_t n) override;
    bool good() const override;
    bool eof() const override;
    void setFail() override;

private:
    std::istream& is_;
};

// Binary output into a growing byte buffer.
class RWMemoryOStream : public RWvostream {
public:
    using RWvostream::put;
    RWvostream& put(char c) override { buf_.push_back(c); return *this; }
    RWvostream& put(const char* p, std::size_t n) override { buf_.insert(buf_.end(), p, p + n); return *this; }
    bool good() const override { return true; }
    // Refers to the live buffer. A later put() may move the bytes, which leaves an RWMemoryIStream
    // made from them pointing at freed memory.
    const std::vector<char>& bytes() const { return buf_; }

private:
    std::vector<char> buf_;
};

// Binary input from a byte buffer; reading past its end fails the stream.
class RWMemoryIStream : public RWvistream {
public:
    // Keeps only the pointer and does not copy, so the bytes must stay in place while the stream
    // is read.
    RWMemoryIStream(const char* p, std::size_t n) : p_(p), n_(n) {}
    explicit RWMemoryIStream(const std::vector<char>& v) : p_(v.data()), n_(v.size()) {}
    using RWvistream::get;
    RWvistream& get(char& c) override;
    RWvistream& get(char* p, std::size_t n) override;
    bool good() const override { return good_; }
    // True as soon as every byte has been read, without a failed read first. RWbistream differs:
    // its standard stream usually notices the end only when a read runs into it.
    bool eof() const override { return pos_ >= n_; }
    void setFail() override { good_ = false; }
    std::size_t position() const { return pos_; }

private:
    const char* p_;
    std::size_t n_;
    // Never greater than n_, which the range check in get() relies on.
    std::size_t pos_ = 0;
    // Once false it stays false, as nothing here sets it back.
    bool good_ = true;
};
