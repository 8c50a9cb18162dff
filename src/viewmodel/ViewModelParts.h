/*
 * Gathers the view model's delegates in one struct that owns them: the HTTP client and the helper
 * objects that the view model's operations hand their work to. The deletion code sends through
 * client and reloads through storeFiles, and the property setters keep membership in step with the
 * shown store's files. Every delegate except membership sits behind a unique_ptr, so they are all
 * destroyed together with Parts.
 */
#pragma once

#include "api/HttpClient.h"
#include "viewmodel/AccountFilesListing.h"
#include "viewmodel/FailedListings.h"
#include "viewmodel/FileNameResolver.h"
#include "viewmodel/StatusWatch.h"
#include "viewmodel/StoreFilesListing.h"
#include "viewmodel/StoreFilesSweep.h"
#include "viewmodel/StoreListing.h"
#include "viewmodel/StoreMembership.h"
#include "viewmodel/StoreRefresh.h"
#include "viewmodel/UploadSteps.h"
#include "viewmodel/ViewModel.h"

#include <memory>

// The objects the view model's operations delegate to, one per topic, sharing one HTTP client.
struct ViewModel::Parts
{
    Parts(ViewModel &viewModel, int maxListingPages);

    std::unique_ptr<HttpClient> client;
    std::unique_ptr<StoreListing> stores;
    std::unique_ptr<StoreFilesListing> storeFiles;
    std::unique_ptr<AccountFilesListing> accountFiles;
    std::unique_ptr<StatusWatch> statusWatch;
    std::unique_ptr<UploadSteps> uploads;
    std::unique_ptr<FileNameResolver> fileNames;
    // Held by value rather than through a pointer, so it exists for the whole life of Parts, and
    // setFiles and appendFiles write to it without a null check.
    StoreMembership membership;
    std::unique_ptr<StoreFilesSweep> sweep;
    std::unique_ptr<StoreRefresh> storeRefresh;
    std::unique_ptr<FailedListings> failedListings;
    int maxListingPages;
};
