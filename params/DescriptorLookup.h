#pragma once
// Finding, walking and editing descriptors in descriptor lists (by bind, by descriptor name, along a
// bind path through nested map descriptors) and values in parameter maps (along a key path).
// Absence is reported by -1, null, false, a fallback, or emptyParameterMap with a found flag.

#include "params/Descriptors.h"

#include <boost/function.hpp>

#include <string>
#include <utility>
#include <vector>

namespace kt {

// Returned by reference when a lookup finds nothing; callers never change it.
extern parameter_map_t emptyParameterMap;

typedef std::vector<std::pair<std::wstring, std::string>> choices_t;

int getDescriptorByBind(const std::string& bind, const std::vector<parameter_map_t>& descriptors);
int getDescriptorByBind(const std::string& bind, const ParameterMapVector& descriptors);
parameter_map_t& getDescriptorByBind(const std::string& bind, std::vector<parameter_map_t>& descriptors,
                                     bool* found);
parameter_map_t& getDescriptorByBind(const std::string& bind, const ParameterMapVector& descriptors,
                                     bool* found);
parameter_map_t getDescriptorCopyByBind(const std::string& bind,
                                        const std::vector<parameter_map_t>& descriptors);
int getDescriptorByDID(const std::string& descriptorName, const std::vector<parameter_map_t>& descriptors);

// The sub-descriptors of the descriptor at the end of `bindPath`; the descriptor name selects among
// alternatives at the last step only. An empty path gives the list itself; no match an unbound view.
ParameterMapVector getSubDescriptorsByBindPath(const ParameterMapVector& descriptors,
                                               const std::vector<std::string>& bindPath,
                                               const std::string& descriptorName);
// The descriptor named by the path; the name selects among alternatives of its parent map.
parameter_map_t* getDescriptorByBindPath(const ParameterMapVector& descriptors,
                                         const std::vector<std::string>& bindPath,
                                         const std::string& descriptorName);
parameter_map_t* getDescriptorByBindPath(const std::vector<parameter_map_t>& descriptors,
                                         const std::vector<std::string>& bindPath,
                                         const std::string& descriptorName);

// Removes every descriptor with the bind (with a name: those carrying that name or none).
void eraseDescriptorByBind(const std::string& bind, const ParameterMapVector& descriptors,
                           const std::string& descriptorName);
void eraseDescriptorByBindPath(const ParameterMapVector& descriptors,
                               const std::vector<std::string>& bindPath, const std::string& descriptorName);
bool insertDescriptorByBindPath(const ParameterMapVector& descriptors, const parameter_map_t& descriptor,
                                const std::vector<std::string>& bindPath, int position,
                                const std::string& descriptorName);
void addDescriptorAndParam(std::vector<parameter_map_t>& descriptors, parameter_map_t& params,
                           const std::wstring& name, const std::string& bind, const std::string& type,
                           const std::wstring& unit, const std::wstring& format,
                           const boost::any& defaultValue);

// Nested maps held inside a parameter map (exactly parameter_map_t), without copying.
const parameter_map_t* getSubParameterMap(const parameter_map_t* map, const std::string& key);
parameter_map_t* getSubParameterMap(parameter_map_t* map, const std::string& key);
const parameter_map_t& getSubParameterMap(const parameter_map_t* map, const std::string& key,
                                          const parameter_map_t& fallback);
parameter_map_t& getSubParameterMap(parameter_map_t* map, const std::string& key, parameter_map_t& fallback);
const parameter_map_t* getSubParameterMap(const parameter_map_t* map,
                                          const std::vector<std::string>& keyPath);
parameter_map_t* getSubParameterMap(parameter_map_t* map, const std::vector<std::string>& keyPath);
const parameter_map_t& getSubParameterMap(const parameter_map_t* map, const std::vector<std::string>& keyPath,
                                          const parameter_map_t& fallback);
parameter_map_t& getSubParameterMap(parameter_map_t* map, const std::vector<std::string>& keyPath,
                                    parameter_map_t& fallback);
parameter_map_t& getSubParameterMap(const std::string& key, parameter_map_t& map, bool* found);
const parameter_map_t& getSubParameterMap(const std::string& key, const parameter_map_t& map, bool* found);

bool hasParameter(const parameter_map_t& map, const std::vector<std::string>& keyPath);
// Stores along an existing path; intermediate maps are never created.
bool setParameter(parameter_map_t& map, const std::vector<std::string>& keyPath, const boost::any& value);
// Depth-first, pre-order, key-ordered search for a key; `out` receives the address of its value.
bool findParameterByBind(parameter_map_t& map, const std::string& key, boost::any** out);

typedef boost::function<void(boost::any&, const std::string&, const parameter_map_t&)> described_value_fn;
typedef boost::function<void(boost::any&)> value_fn;
typedef boost::function<void(boost::any&, boost::any&)> value_with_parent_fn;
typedef boost::function<void(const std::string&, parameter_map_t&)> descriptor_fn;

void enumerateParameters(parameter_map_t& map, const ParameterMapVector& descriptors,
                         described_value_fn callback, bool multiMap);
void enumerateParameters(parameter_map_t& map, value_fn callback);
void enumerateParametersWithParent(boost::any& parent, parameter_map_t& map, value_with_parent_fn callback);
void enumerateDescriptors(const ParameterMapVector& descriptors, descriptor_fn callback);

// True whenever "choices" is present; `out` is filled only from the two known list forms.
bool getDescriptorChoices(const parameter_map_t& descriptor, choices_t& out);
// "size" as (width, height); (-1, -1) when not given.
math::vec2<int> getDescriptorSize(const parameter_map_t& descriptor);
// Lets the user-interface layer read its own size type (wxSize) from "size" without this library
// depending on it.
void setDescriptorSizeReader(bool (*reader)(const boost::any& value, math::vec2<int>& size));

// The nested maps of `map`, in key order or, when ordered, numbered keys ("bind 1", "bind 2" ...) first
// in number order, then the others in key order. Results are appended.
void getParameterMapsVector(const parameter_map_t& map, std::vector<parameter_map_t>& maps,
                            std::vector<std::string>* keys, bool ordered);

} // namespace kt
