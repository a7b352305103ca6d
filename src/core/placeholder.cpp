// Placeholder so the layer library exists before its modules land.
namespace woof {}
