#pragma once

class HGVList;

// What a detail panel over one of the feature's lists (the list waits under
// it, tag 1000 of the same parent) asks of that list.

// The horse list, as the horse detail browses it.
class HorseListView {
public:
    virtual ~HorseListView() = default;
    // The rows in display order, each holding its horse's uuid.
    virtual HGVList* getList() const = 0;
    virtual void refreshList() = 0;
};

// The crest list, as the crest detail returns to it.
class FamilyMarkListView {
public:
    virtual ~FamilyMarkListView() = default;
    virtual void refreshOrderIndicators() = 0;
};
