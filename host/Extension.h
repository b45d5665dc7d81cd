#pragma once

#include "host/SketchUpExtension.h"

#include <boost/filesystem/path.hpp>

#include <map>
#include <string>

// The product's extension: its start-up registers the layer types and the product's tool, and its model
// object binds a model's layer stack to the host.
class Extension : public SketchUpExtension {
public:
    Extension() = default;
    ~Extension() override;

    void init() override;
    // The host quits: the model objects go next, their models with them.
    void cleanup() override { m_quitting = true; }
    void init_api() override;
    SketchUpExtensionModel* create_model() override;

    static SketchUpExtensionModel* active_model();

    static VALUE applyEffect(VALUE self);
    static VALUE AOProgressCallback(VALUE self, VALUE progress, VALUE rendererId);
    static VALUE renderFrameStart(VALUE self, VALUE fileName, VALUE options, VALUE callback,
                                  VALUE callbackData);
    static VALUE renderFramePause(VALUE self, VALUE value);
    static VALUE renderFrameResume(VALUE self, VALUE value);
    static VALUE renderFrameStop(VALUE self, VALUE value);

    bool m_quitting = false;
    // Remembers, in the settings and at once, a folder a file is written to through a temporary file beside
    // it, so that a later start can remove what a killed process left there.
    void rememberWrittenFolder(const std::string& folder);
    // The preset each open model's window named when its model object went, for its return, with the
    // model's GUID then, so that another model made later at the same Ruby object is never taken for it.
    std::map<VALUE, std::pair<std::string, std::string>> m_presetNames;
    boost::filesystem::path m_videosFolder;
    boost::filesystem::path m_renderingsFolder;
};

// Registers the layer types of every layer family built into the module.
void registerLayerFamilies();
// The ambient-occlusion render settings, filled before any layer exists.
void initRenderSettings();
// Installs the way to the sibling extensions and lets a present sibling know of us.
void probeSiblings();
