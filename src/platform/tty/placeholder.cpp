namespace woof {}
