#pragma once

// Small functions through which native code reads the host's active model, view, scenes and attribute
// dictionaries. Every host call goes through the protected Ruby call: a host error gives the "none"
// answer of the function and a line in the log.

#include <boost/filesystem/path.hpp>

#include "host/Ruby.h"

#include <string>
#include <vector>

// The text without the byte sequences that are not valid UTF-8.
std::string validUtf8(const std::string& in);

VALUE getActiveModel();
VALUE getActiveView();
void refreshViewport();
std::string getModelGUID(VALUE model);
std::string getActiveModelGUID();
// A Ruby string of the bytes up to the first NUL, tagged with the named encoding.
VALUE rb_enc_str_new_2(const char* text, const char* encoding);

bool getActiveModelPath(boost::filesystem::path& out);
bool getActiveModelFolder(boost::filesystem::path& out);

// Scene timing of the active model; -1 for a page outside the scenes. Without an active model: 0 and none.
float getPageTransitionTime();
float getPageTime(int page, bool includeDelay);
std::vector<std::string> getPageNames();

VALUE getDictionary(VALUE entity, const std::string& name, bool create);
VALUE getDictionary(const std::string& name, bool create);
void deleteDictionary(VALUE entity, const std::string& name);
void deleteDictionary(const std::string& name);
VALUE getDictionaryAttribute(VALUE entity, const std::string& dictionary, const std::string& key);
bool getDictionaryAttribute(VALUE entity, const std::string& dictionary, const std::string& key,
                            std::string& out);
VALUE setDictionaryAttribute(VALUE entity, const std::string& dictionary, const std::string& key,
                             VALUE value);
