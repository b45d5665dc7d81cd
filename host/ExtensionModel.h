#pragma once

#include "host/SketchUpExtensionModel.h"
#include "host/SketchUpTool.h"

#include <boost/shared_ptr.hpp>

class Extension;

namespace limnex {
class LayerStack;
}

// The product's object for the active model: it owns the model's layer stack, which the model file keeps
// as a project stream.
class ExtensionModel : public SketchUpExtensionModel {
public:
    explicit ExtensionModel(Extension* extension);
    ~ExtensionModel() override;

    // Loads the stored project stream into the stack; a stream that cannot be read leaves the stack
    // empty and the stored data in the model.
    void set_file_data(const std::vector<char>& data) override;
    void get_file_data(std::vector<char>& data) override;

    boost::shared_ptr<limnex::LayerStack> m_layerStack;
};

// The product's tool; its per-model instance draws the processed view.
class LimnexTool : public SketchUpTool {
public:
    LimnexTool() : SketchUpTool("Limnex") {}
    SketchUpToolInstance* create_instance(SketchUpExtensionModel* model) override;
};

class LimnexToolInstance : public SketchUpToolInstance {
public:
    LimnexToolInstance(SketchUpTool* tool, SketchUpExtensionModel* model)
        : SketchUpToolInstance(tool, model) {}
};
