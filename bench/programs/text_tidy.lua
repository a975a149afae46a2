local n, w = 0, ""
for i = 1, 300000 do
  w = "  item " .. tostring(i % 500) .. "  "
  w = string.upper(string.match(w, "^%s*(.-)%s*$"))
  n = n + #w + (string.find(w, "M 1", 1, true) or 0)
end
print(n, w)
