#pragma once
// A component for tests whose hooks can be scripted and whose calls are counted.

#include "TGuiComponent.h"

#include <functional>
#include <string>
#include <utility>

// A component whose hooks a test can script and observe.
class Probe : public TGuiComponent
{
public:
    Probe(int x, int y, int w, int h, std::string name = std::string())
        : TGuiComponent(nullptr, x, y, w, h, std::move(name))
    {
    }
    ~Probe() override
    {
        if (deleted)
            ++*deleted;
    }
    int load() override { return loadResult; }
    void draw() override
    {
        ++draws;
        alphaWhenDrawn = alpha();
        if (onDraw)
            onDraw();
        TGuiComponent::draw();
    }
    // The hook runs last and from a copy, so it may delete this component.
    void mainLogic() override
    {
        ++mainLogics;
        const std::function<void()> hook = onMainLogic;
        TGuiComponent::mainLogic();
        if (hook)
            hook();
    }
    void drawLogic() override
    {
        ++drawLogics;
        if (onDrawLogic)
            onDrawLogic();
        TGuiComponent::drawLogic();
    }
    void onShow() override { ++shows; }
    void onHide() override { ++hides; }

    int loadResult = 0;
    int draws = 0, mainLogics = 0, drawLogics = 0, shows = 0, hides = 0;
    int alphaWhenDrawn = -1;
    int* deleted = nullptr;
    std::function<void()> onDraw, onMainLogic, onDrawLogic;
};
