#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <utility>
#include <vector>

namespace limnex {

// A value of a render request as the sibling reads it from its Ruby hash.
struct UmbrantValue {
    enum Kind { Integer, Float, String, Integers, Floats } kind = Integer;
    long long integer = 0;
    double real = 0.0;
    std::string text;
    std::vector<long long> integers;
    std::vector<double> reals;

    static UmbrantValue of(long long v) {
        UmbrantValue u;
        u.integer = v;
        return u;
    }
    static UmbrantValue of(double v) {
        UmbrantValue u;
        u.kind = Float;
        u.real = v;
        return u;
    }
    static UmbrantValue of(const std::string& v) {
        UmbrantValue u;
        u.kind = String;
        u.text = v;
        return u;
    }
    static UmbrantValue of(const std::vector<long long>& v) {
        UmbrantValue u;
        u.kind = Integers;
        u.integers = v;
        return u;
    }
    static UmbrantValue of(const std::vector<double>& v) {
        UmbrantValue u;
        u.kind = Floats;
        u.reals = v;
        return u;
    }
};

// The request's entries in the order they are put into the hash.
typedef std::vector<std::pair<std::string, UmbrantValue>> UmbrantRequest;

// How the ambient-occlusion layer reaches the sibling extension. The host answers through its Ruby API,
// each call protected; tests install a stand-in of their own.
class UmbrantBridge {
public:
    enum Answer { Accepted, Refused, Negative, Failed };

    virtual ~UmbrantBridge();
    // Whether the host lists an extension under this registered name.
    virtual bool isRegistered(const std::string& registeredName) = 0;
    // Whether the top-level module of this name is defined and answers method.
    virtual bool respondsTo(const std::string& moduleName, const std::string& method) = 0;
    // Whether the top-level module of this name is defined (and not nil).
    virtual bool moduleDefined(const std::string& moduleName) = 0;
    // initializeAPI("Limnex", nil) on the module.
    virtual void initializeAPI(const std::string& moduleName) = 0;
    // The module's getPresets as texts; false when the call fails.
    virtual bool getPresets(const std::string& moduleName, std::vector<std::string>& presets) = 0;
    // renderFrameStart(path, request, the AOProgressCallback method, rendererId): Accepted for an
    // answer of 0 or more, Refused for false, Negative below 0, Failed when the call raised or answered
    // something that is not a number.
    virtual Answer renderFrameStart(const std::string& moduleName, const std::string& path,
                                    const UmbrantRequest& request, int rendererId) = 0;
};

void setUmbrantBridge(boost::shared_ptr<UmbrantBridge> bridge);
// The installed bridge; null when none is (the sibling is then never found).
UmbrantBridge* umbrantBridge();

} // namespace limnex
