#pragma once

#include "host/SketchUpExtensionModel.h"
#include "host/SketchUpTool.h"

class Extension;

// The product's object for the active model.
class ExtensionModel : public SketchUpExtensionModel {
public:
    explicit ExtensionModel(Extension* extension);
    ~ExtensionModel() override;

    void set_file_data(const std::vector<char>& data) override;
    void get_file_data(std::vector<char>& data) override;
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
