#pragma once

#include "engine/AORender.h"
#include "engine/LayerImage.h"

#include <functional>
#include <map>
#include <string>

namespace limnex {

// An ambient-occlusion render of the view, made on request by the sibling extension: the first pass sends
// the request, later passes follow the progress the sibling reports, and the pass that finds the render
// complete reads the image it wrote and blends it. A changed blend setting blends the kept render again.
class LayerImageUmbrant : public LayerImage, public AORenderLayer {
public:
    explicit LayerImageUmbrant(int id);
    ~LayerImageUmbrant() override;

    int process(boost::shared_ptr<Image>& image, int step, int& steps) override;
    std::vector<kt::parameter_map_t>& getParameterDescriptors() override;
    int getRequiredSteps() const override { return LayerImage::getRequiredSteps() + 29; }
    void setMustRecombineOnly() override;
    void clearCache(bool keepRender) override;

    // Forgets the render in flight (later reports for it are refused) and removes its file.
    void stopRendering() override;
    bool progressCallback(float progress, int rendererId) override;
    bool waitingForRender() const override;
    int getAORequiredSteps() const { return 30; }

    // 2, 1 or 0 by which of the sibling's registered names was found (its module named in moduleName,
    // which then gets initializeAPI), -1 when the sibling is not found.
    static int umbrantVersionInstalled(std::string& moduleName);
    static bool umbrantInstalled();
    static LayerImageUmbrant* getLayer(int rendererId);
    // A render without progress for this long fails (60 s; LIMNEX_AO_STALL_SECONDS for tests).
    static void setStallSeconds(double seconds);
    // How long a render of the sibling may go without progress, and how often one has stopped so.
    static double stallSeconds();
    static unsigned stalls();
    // The clock the waits for the sibling are measured by, in seconds; an empty one restores the steady
    // clock. Tests set their own to pass time without waiting.
    static void setClock(std::function<double()> clock);

    int m_progressSteps = 0;
    int m_reportedSteps = 0;
    std::string m_outputPath;
    int m_rendererId = -1;
    boost::shared_ptr<Image> m_renderedImage;

    static std::map<int, LayerImageUmbrant*> m_renderersMap;
    static int m_iNextRendererID;
    static std::vector<kt::parameter_map_t> m_parameterDescriptors;

private:
    int startRender(boost::shared_ptr<Image>& image, int& steps);
    int followRender(boost::shared_ptr<Image>& image, int step, int& steps);
    enum class Output { Read, WrongSize, Unreadable };
    // Reads the sibling's picture into the rendered image. Its size is read from the header first, so that
    // a picture of another size than asked for is refused before it is decoded.
    Output readOutput();
    bool outputComplete();
    void removeOutput();
    int fail(const char* message);

    int m_requestWidth = 0;
    int m_requestHeight = 0;
    double m_lastProgressTime = 0.0;
    double m_lastFileCheck = 0.0;
};

} // namespace limnex
