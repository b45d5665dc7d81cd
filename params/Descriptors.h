#pragma once
// Parameter descriptors: parameter maps that describe one parameter ("bind", "type", "default", "name",
// limits, choices, visibility conditions ...). Defaults are built from descriptor lists, including
// nested maps and alternative map descriptors that share one bind ("__descriptor_name__").

#include "params/ParameterMapVector.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kt {

// Sub-descriptor lists addressed by a pair of names ("parameter_map_ref").
extern std::map<std::string, std::map<std::string, std::vector<parameter_map_t>>> g_definitionsDictionary;
extern std::vector<parameter_map_t> g_emptyDefinitionsVector;
extern std::map<std::string, std::string> g_parametersDisplayTypeMap;

// Fills `params` from the descriptor list; true when any value was set. keepExisting false starts
// afresh (keeping only "__descriptor_name__"), true only adds what is missing; nested false leaves
// map-type parameters alone.
bool makeDefault(parameter_map_t& params, const ParameterMapVector& descriptors, bool keepExisting = false,
                 bool nested = true);
bool makeDefault(parameter_map_t& params, const parameter_map_t& descriptor, bool keepExisting,
                 const std::set<std::string>& alternativeNames, std::set<std::string>& doneBinds,
                 bool nested);

// The sub-descriptor list of a map, grid or vector descriptor ("parameter_map_ref", then
// "parameter_map", then "grid_cols"); a view over the empty list when there is none.
ParameterMapVector getParameterSubDefinitions(const parameter_map_t& descriptor, bool* found = nullptr);
void addParameterDictionaryEntry(const std::pair<std::string, std::string>& name,
                                 const std::vector<parameter_map_t>& descriptors);

// "parameter_map" and "multi_map".
bool parameterIsMapType(const std::string& type);

void makeReadOnly(parameter_map_t& descriptor);
void makeReadOnly(const ParameterMapVector& descriptors);
bool isReadOnly(const parameter_map_t& descriptor);
bool isReadOnly(const ParameterMapVector& descriptors);

std::map<std::string, std::string>& getParametersDisplayTypeMap();
void getParametersDisplayTypeName(std::string& type);

// One group per distinct bind, in order of first appearance, each listing its descriptor indices.
void groupDescriptorsByBind(const ParameterMapVector& descriptors, std::vector<std::vector<int>>& groups);
int groupDescriptorsByBind(const parameter_map_t& descriptor, std::vector<std::vector<int>>& groups,
                           std::map<std::string, int>& groupOfBind);
// The alternative of a group that describes the value stored in `params`.
int getActiveDescriptorID(const ParameterMapVector& descriptors, const std::vector<int>& group,
                          const parameter_map_t& params);
void getActiveDescriptorIDs(const ParameterMapVector& descriptors,
                            const std::vector<std::vector<int>>& groups, const parameter_map_t& params,
                            std::vector<int>& ids);

namespace detail {
// Narrow text of a descriptor key; empty when absent or not text.
std::string text(const parameter_map_t& map, const char* key);
} // namespace detail

} // namespace kt
