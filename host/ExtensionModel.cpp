#include "host/ExtensionModel.h"

#include "engine/LayerStack.h"
#include "host/Extension.h"

#include <boost/make_shared.hpp>

#include <sstream>

ExtensionModel::ExtensionModel(Extension* extension)
    : SketchUpExtensionModel(extension), m_layerStack(boost::make_shared<limnex::LayerStack>()) {}

ExtensionModel::~ExtensionModel() = default;

void ExtensionModel::set_file_data(const std::vector<char>& data) {
    if (data.empty()) return;
    std::istringstream stream(std::string(data.begin(), data.end()));
    // The stack's load is all or nothing: a damaged stream leaves it as it was.
    if (!m_layerStack->load(stream))
        refuseStoredData("the layer stack cannot be loaded: " + m_layerStack->getLoadError());
}

void ExtensionModel::get_file_data(std::vector<char>& data) {
    std::ostringstream stream;
    m_layerStack->save(stream);
    const std::string bytes = stream.str();
    data.insert(data.end(), bytes.begin(), bytes.end());
}

SketchUpToolInstance* LimnexTool::create_instance(SketchUpExtensionModel* model) {
    return new LimnexToolInstance(this, model);
}
