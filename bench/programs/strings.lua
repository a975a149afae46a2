local s = ""
for i = 1, 100000 do
  s = s .. "abc"
  if #s > 60 then s = string.sub(s, 20, 49) end
end
