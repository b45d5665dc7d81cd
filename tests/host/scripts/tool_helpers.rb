# Shared by the tool scripts: a model that holds the layer stack the test wrote, and picture comparison.
require_relative 'check'
require 'tmpdir'

# Stores the project stream in the model the way the extension keeps it, saves the model and opens it
# again, so that the model object reads the stack when it is made.
def open_with_stack(bytes)
  model = Sketchup.active_model
  check(Hostsim.run_until(3) { LimnexEx.observed_models == [model] }, 'no model object')
  d = model.attribute_dictionary('Limnex', true)
  Hostsim::RenderJob.stored_dictionary(bytes).each { |key, value| d[key] = value }
  reopen(model, File.join(Dir.mktmpdir, 'with-stack.json'), copy: true)
end

# Saves the model (or a copy of it) to the path, closes it and opens the file again; the reopened model,
# once its model object exists.
def reopen(model, path, copy: false)
  copy ? model.save_copy(path) : model.save(path)
  model.close
  Sketchup.open_file(path)
  reopened = Sketchup.active_model
  check(Hostsim.run_until(3) { LimnexEx.observed_models == [reopened] }, 'no model object after reopening')
  reopened
end

def stack_bytes
  File.binread(ENV.fetch('LIMNEX_STACK_FILE'))
end

# The share of pixels (rows of [r, g, b]) where actual is the colour inverse of reference.
def inverted_share(reference, actual)
  same = reference.zip(actual).count { |r, a| r.map { |c| 255 - c } == a }
  same.to_f / reference.size
end
