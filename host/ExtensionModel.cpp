#include "host/ExtensionModel.h"

#include "host/Extension.h"

ExtensionModel::ExtensionModel(Extension* extension) : SketchUpExtensionModel(extension) {}

ExtensionModel::~ExtensionModel() = default;

void ExtensionModel::set_file_data(const std::vector<char>&) {}

void ExtensionModel::get_file_data(std::vector<char>&) {}

SketchUpToolInstance* LimnexTool::create_instance(SketchUpExtensionModel* model) {
    return new LimnexToolInstance(this, model);
}
