#pragma once
// Equality of parameter values, maps and descriptor lists under their descriptors, and merging of
// nested parameter maps. equal() is true only when nothing the descriptor describes has changed, so a
// caller may skip work on true and must redo it on false.

#include "params/Descriptors.h"

#include <string>
#include <vector>

namespace kt {

bool equal(const boost::any& a, const boost::any& b, const parameter_map_t& descriptor);
bool equal(const parameter_map_t& a, const parameter_map_t& b, const ParameterMapVector& descriptors,
           bool multiMap);
bool equal(const parameter_map_t& a, const parameter_map_t& b, const parameter_map_t& descriptor,
           const std::vector<std::string>& keyPostfixes);
// Same shape: types, names, "visible" and, for map types, their sub-descriptors.
bool equal(const ParameterMapVector& a, const ParameterMapVector& b);

// Items of a "parameter_vector": equal "name" texts (same held type) and equal "value"s.
bool comapareVectorItem(const parameter_map_t& a, const parameter_map_t& b,
                        const parameter_map_t& valueDescriptor);
// "" and, for multi maps, " 1" .. " N" with N the larger entry count.
void generateMultimapPostfixes(const parameter_map_t& a, const parameter_map_t& b, bool multiMap,
                               std::vector<std::string>& postfixes);

void copy(const std::vector<boost::any>& source, std::vector<parameter_map_t>& target);
void insertOverwrite(const parameter_map_t& source, parameter_map_t& target);
bool mergeParameterMap(const parameter_map_t& sourceDescriptor, const boost::any& sourceValue,
                       parameter_map_t& targetDescriptor, boost::any& targetValue);
bool mergeSubParameterMap(const std::string& bind, parameter_map_t& parentDescriptor,
                          boost::any& parentValue);

} // namespace kt
