#pragma once

// Small functions through which native code reads the host's active model, view, scenes and attribute
// dictionaries. Every host call goes through the protected Ruby call: a host error gives the "none"
// answer of the function and a line in the log.

#include <boost/filesystem/path.hpp>

#include "host/Ruby.h"

class wxString;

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
// A Ruby string of the text's UTF-8 bytes up to the first NUL, without an encoding tag.
VALUE rb_str(const wxString& text);

bool getActiveModelPath(boost::filesystem::path& out);
bool getActiveModelFolder(boost::filesystem::path& out);

// Scene timing of the active model; -1 for a page outside the scenes, and with its delay for a page left out
// of the animation, which is shown at no time of it. Without an active model: 0 and none.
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

// Integer attributes kept as signed 32-bit values: getDictAttr gives the value sign-extended (false when it
// is missing or no such integer); setDictAttr stores the low 32 bits, true when the host took them.
bool getDictAttr(VALUE entity, const std::string& dictionary, const std::string& key,
                 unsigned long long& out);
bool setDictAttr(VALUE entity, const std::string& dictionary, const std::string& key,
                 const unsigned long long& value);
// A dictionary's 32-bit integer under key (its bits read unsigned by the second); 0 when it is missing or of
// another type.
int getIntAttribute(VALUE dictionary, const char* key);
unsigned int getUIntAttribute(VALUE dictionary, const char* key);

// A Ruby array of the integers.
VALUE integersToArray(const std::vector<long long>& integers);
// A stored chunk of n bytes: [n, b0 + 256·b1 + 65536·b2, ...], the last group padded with zeros.
VALUE charBufferToArray(unsigned long n, const char* bytes);
// Writes the low three bytes of every element after the first, in order, but never more than capacity
// bytes; the number written. A value that is not an array writes nothing, an element that is no integer
// writes zeros.
unsigned long arrayToCharBuffer(VALUE array, char* out, unsigned long capacity);
