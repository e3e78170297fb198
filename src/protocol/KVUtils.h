#pragma once

// The common base of the command processor and the unit object. It adds
// nothing of its own.
class CKVUtils {
public:
    virtual ~CKVUtils() = default;
};
