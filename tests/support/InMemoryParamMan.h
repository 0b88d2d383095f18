#pragma once
// A parameter manager whose storage is a map in memory, for tests that need parameters without an
// application object. Lookups resolve like the database does: the address asked for, then its
// group address, then "GLOBAL". It becomes the manager the parameter classes report to.

#include "TParamMan.h"

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class InMemoryParamMan : public kivra_sdl2::TParamMan
{
public:
    struct Row
    {
        std::string Value;
        std::string Caption;
        std::string Description;
        int64_t Restrictions = 0;
        std::string Limits;
    };

    enum class Answer
    {
        Stored,  // from the rows
        Nothing, // a null answer, as when storage is unreachable
        Throw    // the hook throws
    };

    InMemoryParamMan() { kivra_sdl2::SetParamManager(this); }
    ~InMemoryParamMan() override
    {
        if (kivra_sdl2::GetParamManager() == this)
            kivra_sdl2::SetParamManager(nullptr);
    }

    // Storage contents.
    void Store(const std::string& address, const std::string& name, Row row)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRows[{address, name}] = std::move(row);
    }
    void Store(const std::string& address, const std::string& name, const std::string& value)
    {
        Store(address, name, Row{value, "", "", 0, ""});
    }
    bool Has(const std::string& address, const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRows.count({address, name}) != 0;
    }
    std::string Stored(const std::string& address, const std::string& name)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mRows.find({address, name});
        return it == mRows.end() ? std::string("<none>") : it->second.Value;
    }

    void SetAnswer(Answer answer) { mAnswer = answer; }
    // The client identifier change the application makes when it registers.
    void ChangeClientID(const std::string& newID) { UpdateClientID(newID, ParamClientID()); }

    // What the hooks saw.
    std::vector<std::string> RequestedAddresses()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mRequested;
    }
    std::vector<std::vector<kivra_sdl2::TAppParam*>> Batches()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mBatches;
    }
    std::vector<std::pair<std::string, int>> Saves()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSaves;
    }
    int RebootRequests() const { return mRebootRequests; }
    // When set, every queued batch is saved at once (as the database application does).
    bool SaveBatches = false;

    Parameter OnRequestValue(const std::string& UserAddress, const std::string& ParamName) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mRequested.push_back(UserAddress);
        }
        if (mAnswer == Answer::Throw)
            throw std::runtime_error("storage failed");
        if (mAnswer == Answer::Nothing)
            return Parameter();
        // The address itself, the group of a client address, then the global domain.
        std::vector<std::string> candidates{UserAddress};
        size_t underscore = UserAddress.find('_');
        if (underscore != std::string::npos)
            candidates.push_back(UserAddress.substr(0, underscore));
        if (UserAddress != GetGlobalDomain())
            candidates.push_back(GetGlobalDomain());
        std::lock_guard<std::mutex> lock(mMutex);
        for (const std::string& address : candidates)
        {
            auto it = mRows.find({address, ParamName});
            if (it == mRows.end())
                continue;
            Parameter answer(address);
            answer.SetValue(it->second.Value);
            answer.SetCaption(it->second.Caption);
            answer.SetDescription(it->second.Description);
            answer.SetRestrictions(it->second.Restrictions);
            answer.SetLimits(it->second.Limits);
            return answer;
        }
        return Parameter();
    }

    void OnStoreValue(kivra_sdl2::TAppParam* param, int saveMode) override
    {
        std::string address =
            kivra_sdl2::TAppParam::GetAddressOf(param->GetPreferedSaveLocation(), param->GetRawDomain());
        std::lock_guard<std::mutex> lock(mMutex);
        Row& row = mRows[{address, param->Name()}];
        row.Value = param->Value();
        row.Caption = param->Caption();
        row.Description = param->Description();
        mSaves.emplace_back(param->Name() + "@" + address, saveMode);
    }

    void OnDeleteValue(kivra_sdl2::TAppParam* param) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRows.erase({param->GetRawDomain(), param->Name()});
    }

    void OnStoreValues(const ParamPtrList& params) override
    {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mBatches.emplace_back(params.begin(), params.end());
        }
        if (SaveBatches)
            for (kivra_sdl2::TAppParam* param : params)
                param->Save();
    }

    void OnRebootRequired() override { ++mRebootRequests; }

private:
    std::mutex mMutex;
    std::map<std::pair<std::string, std::string>, Row> mRows;
    std::vector<std::string> mRequested;
    std::vector<std::vector<kivra_sdl2::TAppParam*>> mBatches;
    std::vector<std::pair<std::string, int>> mSaves;
    std::atomic<Answer> mAnswer{Answer::Stored};
    std::atomic<int> mRebootRequests{0};
};
