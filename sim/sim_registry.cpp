// Simulated registry: one key, the current user's window metrics, with the
// scripted raw data of its value "AppliedDPI".
#include <cstring>

#include "sim_internal.h"

// Answers registry calls for a single key and a single value from the scripted state. Opening the
// key hands out a fresh handle, kept in a private set and counted in the shared state. Queries and
// closing accept only handles from that set, so a key has to be opened first and closed once.
// Failures come back as status codes, and the last error is not touched.
static const char* const windowMetricsKey = "Control Panel\\Desktop\\WindowMetrics";

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, HKEY* result) {
    std::string name = SimUtf8(subKey);
    SimRecord("RegOpenKeyExW", SimHandleText(key) + "," + name + "," + std::to_string(options) + "," +
                                   std::to_string(access));
    if (result == nullptr) {
        SimError("RegOpenKeyExW without a result");
        return ERROR_ACCESS_DENIED;
    }
    if (SimFails("RegOpenKeyExW")) return ERROR_ACCESS_DENIED;
    if (key != HKEY_CURRENT_USER || name != windowMetricsKey || !Sim().displayKeyExists) {
        return ERROR_FILE_NOT_FOUND;
    }
    std::uintptr_t handle = SimNewHandle();
    SimPrivate().registryKeys.insert(handle);
    ++Sim().openRegistryKeys;
    *result = reinterpret_cast<HKEY>(handle);
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD* reserved, DWORD* type, BYTE* data,
                         DWORD* dataSize) {
    std::string name = SimUtf8(valueName);
    SimRecord("RegQueryValueExW", SimHandleText(key) + "," + name + "," +
                                      (dataSize != nullptr ? std::to_string(*dataSize) : "null"));
    if (SimPrivate().registryKeys.count(reinterpret_cast<std::uintptr_t>(key)) == 0) {
        SimError("RegQueryValueExW on a key that is not open");
        return ERROR_ACCESS_DENIED;
    }
    if (reserved != nullptr) SimError("RegQueryValueExW with a reserved argument");
    if (data != nullptr && dataSize == nullptr) {
        SimError("RegQueryValueExW with a buffer but no size");
        return ERROR_ACCESS_DENIED;
    }
    if (SimFails("RegQueryValueExW")) return ERROR_ACCESS_DENIED;
    // An empty optional means that the value does not exist, which differs from a value that
    // exists with zero bytes.
    if (name != "AppliedDPI" || !Sim().appliedDpi) return ERROR_FILE_NOT_FOUND;
    const std::vector<BYTE>& value = *Sim().appliedDpi;
    DWORD size = static_cast<DWORD>(value.size());
    // Set before the size is compared, so the caller learns the type even when the answer is
    // ERROR_MORE_DATA.
    if (type != nullptr) *type = size == 4 ? 4 : 3;  // a double word, or binary data
    if (data == nullptr) {
        if (dataSize != nullptr) *dataSize = size;
        return ERROR_SUCCESS;
    }
    // The size pointer cannot be null here, as a buffer without one was turned away above. For a
    // four-byte value and a given size of 2, nothing is copied, the size becomes 4 and the caller
    // can retry.
    if (*dataSize < size) {
        *dataSize = size;
        return ERROR_MORE_DATA;
    }
    // The data pointer of an empty vector may be null, which memcpy must not be given even for
    // zero bytes.
    if (size != 0) std::memcpy(data, value.data(), size);
    *dataSize = size;
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    SimRecord("RegCloseKey", SimHandleText(key));
    if (SimPrivate().registryKeys.erase(reinterpret_cast<std::uintptr_t>(key)) == 0) {
        SimError("RegCloseKey of a key that is not open");
        return ERROR_ACCESS_DENIED;
    }
    --Sim().openRegistryKeys;
    return ERROR_SUCCESS;
}
