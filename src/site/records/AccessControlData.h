/*
 * Fixes the element type of the shared transaction container and adds a named lookup that forwards
 * straight to Get.
 */
#pragma once

#include "site/records/IndividualAccContData.h"
#include "site/records/TransactionContainer.h"

// A unit's access controllers.
class CAccessControlData : public CTransactionContainer<CIndividualAccContData> {
public:
    using CTransactionContainer::CTransactionContainer;

    std::shared_ptr<CIndividualAccContData> GetController(int controller) const { return Get(controller); }
};
