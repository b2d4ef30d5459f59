// xException: the program's exception. The thrower names the object where
// the problem arose and sets a message; the catcher shows the message and
// abandons the operation.
#pragma once

#include "rw/cstring.h"

#include <exception>

class xException : public std::exception {
public:
    explicit xException(const void* origin = nullptr) : origin_(origin) {}
    xException(const void* origin, const RWCString& message) : origin_(origin), message_(message) {}
    xException(const xException&) = default;
    xException& operator=(const xException&) = default;

    void SetMessage(const RWCString& message) { message_ = message; }
    const RWCString& GetMessage() const { return message_; }
    const void* GetOrigin() const { return origin_; }
    const char* what() const noexcept override { return message_.data(); }

private:
    const void* origin_;
    RWCString message_;
};
